#pragma once
// A save run in a forked child process, so that a resource limit, a change of user or an
// open that hangs cannot touch the test runner.

#include "app/mainwindow/export/SpectrumFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quavera::test {

struct ChildConditions {
    int resource = -1; // a resource limit for the child (-1: none) ...
    rlim_t limit = 0;  // ... and its value
    std::optional<uid_t> user; // the user the child saves as (its own group too)
    std::optional<gid_t> group;
};

// Runs `save` in a child under `conditions`. Gives what() of the EInOutError it raised,
// "saved" when there was none, and "" when the child died (an open that blocks is ended
// after 20 s, a generous bound that only catches the hang).
inline std::string OutcomeInChild(const std::function<void()>& save,
                                  const ChildConditions& conditions = {})
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(20);
        rlim_t limit = conditions.limit;
        LetRefusedWritesFail(); // as the program does: EFBIG and EPIPE, not death
        if (conditions.resource == RLIMIT_NOFILE) {
            // The checked build verifies an object's type through a pipe the first time it
            // meets that type; meet the error here, while descriptors are still free.
            (void)EInOutError(EMFILE);
            limit = static_cast<rlim_t>(::dup(0)); // the lowest free descriptor
            ::close(static_cast<int>(limit));
        }
        if (conditions.resource >= 0) {
            const rlimit bounds{limit, limit};
            ::setrlimit(conditions.resource, &bounds);
        }
        if (conditions.group && ::setgid(*conditions.group) != 0)
            ::_exit(2);
        if (conditions.user && ::setuid(*conditions.user) != 0)
            ::_exit(2);
        std::string outcome = "saved";
        try {
            save();
        } catch (const EInOutError& error) {
            outcome = error.what();
        }
        (void)!::write(channel[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string outcome;
    char buffer[256];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child died (signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
    return outcome;
}

} // namespace quavera::test
