#pragma once
// The program's version with its copyright, licence and warranty: what --version prints and
// the measuring window's About box shows.

#include <QString>

namespace quavera {

QString VersionText();

} // namespace quavera
