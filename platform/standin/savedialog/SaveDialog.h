#pragma once
// The save-file dialog: Qt's own file dialog (the same on every desktop) asking for a file
// to save to. As in the classic save dialog, a name typed with "*" or "?" is a pattern:
// Enter on it lists the matching files and saves nothing, so the initial name "*.*" never
// becomes a file of that name.

#include <QFileDialog>

namespace quavera {

class TSaveDialog : public QFileDialog {
public:
    explicit TSaveDialog(QWidget* parent = nullptr);

    // One filter entry: its description, shown alone; the list shows every file.
    void SetFilter(const QString& description);

protected:
    void accept() override;

private:
    QString description_;
};

} // namespace quavera
