/*
 * Accepting the dialog either finishes it with the chosen file or, for a wildcard name, makes that
 * name the list's filter and leaves the dialog open.
 */
#include "platform/standin/savedialog/SaveDialog.h"

#include <QFileInfo>

namespace quavera {

TSaveDialog::TSaveDialog(QWidget* parent) : QFileDialog(parent)
{
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}

void TSaveDialog::SetFilter(const QString& description)
{
    description_ = description;
    setNameFilter(description + QStringLiteral(" (*)"));
}

void TSaveDialog::accept()
{
    const QString name = QFileInfo(selectedFiles().value(0)).fileName();
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        // Typing "*.txt" puts "(*.txt)" after the description, a pattern HideNameFilterDetails
        // keeps out of sight.
        setNameFilter(description_ + QStringLiteral(" (") + name + QLatin1Char(')'));
        return;
    }
    QFileDialog::accept();
}

} // namespace quavera
