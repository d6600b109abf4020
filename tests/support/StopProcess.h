#pragma once
// Stops the test's own process, every thread of it, as a SIGSTOP from outside does (a job
// suspended in a shell, a debugger), and lets it go on after `seconds`: a child sends both
// signals. Returns once the process runs again and the child has gone.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace quavera::test {

inline void stopThisProcessFor(int seconds)
{
    const pid_t self = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe after fork in a process with threads.
        kill(self, SIGSTOP);
        const timespec pause{seconds, 0};
        nanosleep(&pause, nullptr);
        kill(self, SIGCONT);
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
}

} // namespace quavera::test
