#include "app/mainwindow/Unit2.h"

#include "platform/standin/vcl/Application.h"

#include "QuaveraVersion.h"

#include <QTextOption>

namespace quavera {

TForm2::TForm2(QWidget* parent) : TForm(parent)
{
    setupUi(this);
    ApplyFontPixelSizes(this);
    Label1->setText(QStringLiteral("Quavera V") + QLatin1String(kVersion));
    Label1->AdjustBounds();
    // Every line of the memo is centred, the ones the user adds included.
    QTextOption centred = Memo1->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    Memo1->document()->setDefaultTextOption(centred);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    centralWidget()->setFixedSize(315, 200);
    setFixedSize(315, 200);
    connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(Button1); }));
}

void TForm2::showEvent(QShowEvent* event)
{
    // Every showing starts on "OK", the first control in the tab order.
    Button1->setFocus();
    TForm::showEvent(event);
}

void TForm2::Button1Click(QObject*)
{
    close();
}

} // namespace quavera
