/*
 * Flattens outside text to one line first and then cuts it to a pixel width. The label keeps its
 * text whole and cuts it as it paints, while the free functions return a string already cut for
 * the metrics they are given. The menu forms build on the item forms and escape the result last.
 */
#include "app/shared/OutsideText.h"

#include "app/shared/SourceLabels.h"
#include "base/text/OneLine.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>

namespace quavera {

OutsideTextLabel::OutsideTextLabel(QWidget* parent) : QLabel(parent)
{
    // Left to guess, QLabel would render a text that looks like HTML.
    setTextFormat(Qt::PlainText);
}

void OutsideTextLabel::setWholeText(const QString& text)
{
    // On one line: a line break in it would wrap the label and push what follows out of sight.
    setText(QString::fromStdString(OneLine(text.toStdString())));
    setToolTip(text.isEmpty() ? QString() : OutsideToolTip(text));
    // Set, not left to the label, which would read a "&" in it as an access key's mark.
    setAccessibleName(text);
}

QSize OutsideTextLabel::sizeHint() const
{
    QSize size = QLabel::sizeHint();
    size.setWidth(std::min(size.width(), fontMetrics().averageCharWidth() * kWidestCharacters));
    return size;
}

QSize OutsideTextLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    // QLabel's own minimum is the whole unwrapped text, which would keep a layout from shrinking
    // the label.
    size.setWidth(std::min(size.width(), fontMetrics().horizontalAdvance(QStringLiteral("W\u2026"))));
    return size;
}

void OutsideTextLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

QString OutsideToolTip(const QString& text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString OutsideItemText(const std::string& text, const QFontMetrics& metrics, int widest)
{
    return metrics.elidedText(QString::fromStdString(OneLine(text)), Qt::ElideRight, widest);
}

QString OutsideMenuText(const std::string& text, const QFontMetrics& metrics, int widest)
{
    // Doubled after the cut, so that the added characters neither count as width nor get split
    // from their pair.
    return OutsideItemText(text, metrics, widest).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString OutsideItemText(const SourceLabel& label, const QFontMetrics& metrics, int widest)
{
    if (label.tellingName.empty())
        return OutsideItemText(label.shown, metrics, widest);
    const QString name = QStringLiteral(" (%1)").arg(OutsideItemText(label.tellingName, metrics, widest / 2));
    // With widest 400 and a bracketed name of 150 pixels, the description gets 250. The floor
    // leaves it a letter and the ellipsis, even if the whole then exceeds widest.
    const int room = std::max(widest - metrics.horizontalAdvance(name), metrics.horizontalAdvance(QStringLiteral("W\u2026")));
    return OutsideItemText(label.shown, metrics, room) + name;
}

QString OutsideMenuText(const SourceLabel& label, const QFontMetrics& metrics, int widest)
{
    return OutsideItemText(label, metrics, widest).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace quavera
