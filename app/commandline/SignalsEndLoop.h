#pragma once
// A run without the window ends on SIGINT or SIGTERM from its own event loop: the handler
// only writes a byte into a pipe that the loop watches, which then exits it (status 0).
// One at a time, on the application's thread.

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace quavera {

class SignalsEndLoop {
public:
    SignalsEndLoop()
    {
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        writeEnd() = pipe_[1];
        notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, [] { QCoreApplication::exit(0); });
        struct sigaction action {};
        action.sa_handler = [](int) {
            const char byte = 0;
            [[maybe_unused]] const auto written = ::write(writeEnd(), &byte, 1);
        };
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGINT, SIGTERM})
            ::sigaction(signal, &action, nullptr);
    }
    ~SignalsEndLoop()
    {
        if (notifier_ != nullptr) {
            for (const int signal : {SIGINT, SIGTERM})
                std::signal(signal, SIG_DFL);
            writeEnd() = -1;
        }
        delete notifier_;
        for (const int end : pipe_) {
            if (end >= 0)
                ::close(end);
        }
    }
    SignalsEndLoop(const SignalsEndLoop&) = delete;
    SignalsEndLoop& operator=(const SignalsEndLoop&) = delete;

private:
    static int& writeEnd()
    {
        static int end = -1;
        return end;
    }
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace quavera
