/*
 * Joins the program's name, kVersion and a fixed notice into one text of several lines, each ended
 * by a line break, the last included.
 */
#include "app/shared/VersionText.h"

#include "QuaveraVersion.h"

namespace quavera {

QString VersionText()
{
    return QStringLiteral("Quavera ") + QLatin1String(kVersion) + QStringLiteral("\n"
        "Copyright (C) 2026 The Quavera developers\n"
        "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n");
}

} // namespace quavera
