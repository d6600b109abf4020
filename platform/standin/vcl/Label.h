#pragma once
// A label that sizes itself to its caption, keeping its left edge (or, when right-aligned,
// its right edge) where it is.

#include <QLabel>

namespace quavera {

class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    // Fits the bounds to the caption now (after the form's settings were loaded).
    void AdjustBounds();
};

} // namespace quavera
