#pragma once
// Answers the next modal window a test opens: `answer` runs on it as soon as it is shown
// (from a timer, since showing it blocks the test inside a nested event loop), and should
// close it.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace quavera::test {

class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(QWidget*)> answer) : answer_(std::move(answer))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                timer_.stop();
                seen_ = true;
                answer_(modal);
            }
        });
        timer_.start();
    }
    bool seen() const { return seen_; }

private:
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
    bool seen_ = false;
};

} // namespace quavera::test
