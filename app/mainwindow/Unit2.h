#pragma once
// The About box: the program's name and version and a word of thanks. It is created hidden
// at start-up, shown modally from the Help menu and kept until the program ends, so what the
// user types into its memo is still there the next time.

#include "platform/standin/vcl/Form.h"

#include "ui_Unit2.h"

namespace quavera {

class TForm2 : public TForm, public Ui::Form2 {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    void Button1Click(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;
};

// The About box of the running program, created at start-up after the main window.
inline TForm2* Form2 = nullptr;

} // namespace quavera
