/*
 * Edits a bounded whole number as text in a line edit with two arrow buttons. The text is the only
 * store of the value: Value() parses it, SetValue() writes it back clamped, and the arrows and the
 * up and down keys go through step(), which does both. Text changes from whatever source meet in
 * one textChanged handler, which informs listening assistive tools and then emits Change. The
 * event filter on the line edit handles keys and the correction on losing focus.
 */
#include "platform/standin/vcl/SpinEdit.h"

#include "base/text/WholeNumber.h"
#include "platform/standin/vcl/Accessibility.h"
#include "platform/standin/vcl/Application.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLocale>
#include <QToolButton>

#include <algorithm>

namespace quavera {

namespace {

// The arrows' column on the right; the edit gets what is left of the width.
constexpr int kArrowWidth = 15;

QToolButton* makeArrow(QWidget* parent, Qt::ArrowType direction, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setAccessibleName(name);
    button->setArrowType(direction);
    button->setAutoRepeat(true);
    // A click on an arrow leaves the focus in the edit, so it does not set off the focus-out
    // correction.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(5, 5));
    return button;
}

} // namespace

TSpinEdit::TSpinEdit(QWidget* parent)
    : QWidget(parent),
      editor_(new QLineEdit(this)),
      up_(makeArrow(this, Qt::UpArrow, QStringLiteral("Increase"))),
      down_(makeArrow(this, Qt::DownArrow, QStringLiteral("Decrease")))
{
    InstallAccessibleInterfaces();
    editor_->setMinimumSize(0, 0);
    editor_->setTextMargins(0, 0, 0, 0);
    editor_->installEventFilter(this);
    setFocusProxy(editor_);
    setFocusPolicy(editor_->focusPolicy());
    // Done before textChanged is connected, so construction emits no Change; the bounds are still
    // 0 and 0 here.
    SetValue(0);
    connect(editor_, &QLineEdit::textChanged, this, [this] {
        if (QAccessible::isActive()) {
            QAccessibleValueChangeEvent changed(this, Value());
            QAccessible::updateAccessibility(&changed);
        }
        emit Change();
    });
    connect(up_, &QToolButton::clicked, this, Guarded([this] { UpClick(); }));
    connect(down_, &QToolButton::clicked, this, Guarded([this] { DownClick(); }));
}

QString TSpinEdit::Text() const
{
    return editor_->text();
}

std::int32_t TSpinEdit::Value() const
{
    return readWholeNumber(editor_->text().toStdString()).value_or(min_);
}

std::int32_t TSpinEdit::checkValue(std::int32_t value) const
{
    // std::clamp requires min_ <= max_, and SetBounds() does not check the order, so its callers
    // must keep it.
    return std::clamp(value, min_, max_);
}

void TSpinEdit::SetValue(std::int32_t value)
{
    const QString text = QString::number(checkValue(value));
    if (text != editor_->text())
        editor_->setText(text);
}

void TSpinEdit::SetBounds(std::int32_t min, std::int32_t max)
{
    // Only the bounds change here: the text stays as it is until the next SetValue() or focus loss
    // brings it inside them.
    min_ = min;
    max_ = max;
}

void TSpinEdit::step(std::int64_t delta)
{
    // The sum is taken in 64 bits because a typed value may be as large as 2147483647, where
    // adding 1 would overflow 32 bits. SetValue() then applies the bounds: with 0 to 100 and "500"
    // typed, a step up gives 501 and writes 100.
    const std::int64_t target = std::clamp<std::int64_t>(std::int64_t{Value()} + delta, INT32_MIN, INT32_MAX);
    SetValue(static_cast<std::int32_t>(target));
}

void TSpinEdit::UpClick()
{
    step(increment_);
}

void TSpinEdit::DownClick()
{
    step(-std::int64_t{increment_});
}

bool TSpinEdit::isValidChar(QChar c) const
{
    if (c.isDigit() && c.unicode() < 128)
        return true;
    return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLocale().decimalPoint().front();
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != editor_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            RunHandler([&] { key->key() == Qt::Key_Up ? UpClick() : DownClick(); });
            // Consumed, so the line edit does not act on the arrow key as well.
            return true;
        }
        // Keys with text are filtered; keys without (editing, moving, shortcuts) pass.
        const QString text = key->text();
        if (!text.isEmpty() && text.front().isPrint() && !(key->modifiers() & Qt::ControlModifier)) {
            if (!std::all_of(text.begin(), text.end(), [this](QChar c) { return isValidChar(c); }))
                return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        // A typed number outside the bounds gives way to the nearer bound when the focus
        // moves to another control; the window losing its activation is no such move.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        const std::int32_t value = Value();
        // Text that is no whole number reads as min_, passes this test and stays as typed. With
        // bounds 0 to 100, "500" differs from its clamped value and SetValue() replaces it with
        // 100.
        if (checkValue(value) != value)
            RunHandler([&] { SetValue(value); });
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TSpinEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A widget narrower than the arrow column gives its whole width to the arrows and leaves the
    // edit a width of 0.
    const int arrows = std::min(kArrowWidth, width());
    const int upHeight = height() / 2;
    editor_->setGeometry(0, 0, width() - arrows, height());
    up_->setGeometry(width() - arrows, 0, arrows, upHeight);
    // The lower arrow takes the odd pixel: a height of 21 splits into 10 and 11.
    down_->setGeometry(width() - arrows, upHeight, arrows, height() - upHeight);
}

} // namespace quavera
