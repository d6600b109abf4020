#pragma once
// Texts that come from outside the program (a source's description or name, as the sound
// server gives it) where a widget shows them: as plain text, never as markup, on one line,
// cut to the room there is, and whole where the user can ask for it (the tooltip, the
// accessible name). The room a window gives such a text never follows the text.

#include <QLabel>
#include <QString>

#include <string>

class QFontMetrics;

namespace quavera {

struct SourceLabel;

// A label for a text that may come from outside: plain text, painted cut with an ellipsis
// where its room ends, its tooltip and accessible name the whole text (text() stays whole).
// It asks for no more room than kWidestCharacters of its font, and can make do with one.
class OutsideTextLabel : public QLabel {
public:
    static constexpr int kWidestCharacters = 60;

    explicit OutsideTextLabel(QWidget* parent = nullptr);
    // The text, and the tooltip with it.
    void setWholeText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An outside text as a menu item's or a list entry's text: on one line (its control
// characters as spaces, a tab among them, which a menu would take for the start of a key),
// cut with an ellipsis at `widest` pixels, and for a menu its "&" shown as itself, not as
// the mark of an access key.
QString OutsideItemText(const std::string& text, const QFontMetrics& metrics, int widest);
QString OutsideMenuText(const std::string& text, const QFontMetrics& metrics, int widest);
// A source's label so: where a name tells it from another described alike, the description
// is cut first, so that the name beside it stays in sight.
QString OutsideItemText(const SourceLabel& label, const QFontMetrics& metrics, int widest);
QString OutsideMenuText(const SourceLabel& label, const QFontMetrics& metrics, int widest);
// A whole outside text as a tooltip: a tooltip takes what looks like markup as markup, so
// the text goes as markup's plain text, wrapped at the screen's edge.
QString OutsideToolTip(const QString& text);

} // namespace quavera
