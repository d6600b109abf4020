/*
 * Resizes a label to fit its caption, holding one edge still.
 */
#include "platform/standin/vcl/Label.h"


namespace quavera {

TLabel::TLabel(QWidget* parent) : QLabel(parent) {}

void TLabel::SetCaption(const QString& caption)
{
    if (caption == text())
        return;
    setText(caption);
    AdjustBounds();
}

void TLabel::AdjustBounds()
{
    const QSize fit = sizeHint();
    QRect bounds = geometry();
    // QRect::right() is left + width - 1, hence the + 1: left 10, width 50 and a fit of 20 give
    // left 40.
    if (alignment() & Qt::AlignRight)
        bounds.setLeft(bounds.right() + 1 - fit.width());
    else
        bounds.setWidth(fit.width());
    bounds.setHeight(fit.height());
    setGeometry(bounds);
}

} // namespace quavera
