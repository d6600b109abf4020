#pragma once
// The spin edit: a one-line edit for a whole number with an up and a down arrow beside it.
//
// - Value() reads the text as a whole number; text that is not one reads as the lower
//   bound, and a typed number outside the bounds reads as typed.
// - SetValue() brings the value into the bounds and writes it as decimal digits; the text
//   is replaced only when the new text differs.
// - Change fires on every change of the text: typing, an arrow click (holding it
//   repeats), the up and down keys, SetValue, and the replacement of an out-of-range
//   typed number by the nearer bound when the edit loses the focus.
// - To assistive tools it is a spin button with Value() within the bounds and two arrows
//   named "Increase" and "Decrease" (Accessibility.h); each change of the text is told to
//   them as a change of the value.
// - Typing accepts digits, "+", "-", the decimal separator and the editing keys.

#include <QLineEdit>
#include <QWidget>

#include <cstdint>

class QToolButton;

namespace quavera {

class TSpinEdit : public QWidget {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    std::int32_t Value() const;
    void SetValue(std::int32_t value);
    // The bounds; both are 0 until they are set.
    void SetBounds(std::int32_t min, std::int32_t max);
    std::int32_t MinValue() const { return min_; }
    std::int32_t MaxValue() const { return max_; }

    QString Text() const;
    QLineEdit* Editor() const { return editor_; }
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

    void UpClick();
    void DownClick();

signals:
    void Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::int32_t checkValue(std::int32_t value) const;
    void step(std::int64_t delta);
    bool isValidChar(QChar c) const;

    QLineEdit* editor_;
    QToolButton* up_;
    QToolButton* down_;
    std::int32_t min_ = 0;
    std::int32_t max_ = 0;
    std::int32_t increment_ = 1;
};

} // namespace quavera
