// Start-up time of a windowed program: starts it `runs` times and measures, on
// CLOCK_MONOTONIC, from just before the exec to the X server's MapNotify of a top-level
// window titled TITLE, that is, the window being shown. The program is then ended
// (SIGTERM, SIGKILL after 5 s) before the next run. Prints each run in milliseconds and
// the median.
//
//   bench_startup RUNS TITLE PROGRAM [ARGS...]     (DISPLAY names the X server)

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

std::int64_t monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

std::string titleOf(Display* display, Window window)
{
    std::string title;
    XTextProperty property{};
    if (XGetWMName(display, window, &property) && property.value) {
        title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

void end(pid_t child)
{
    kill(child, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        usleep(10'000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; } // a window gone before we asked

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_startup RUNS TITLE PROGRAM [ARGS...]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string wanted = argv[2];
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        // Leftover events of the previous run's windows.
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
        }
        const std::int64_t started = monotonicNs();
        const pid_t child = fork();
        if (child == 0) {
            execv(argv[3], argv + 3);
            _exit(127);
        }
        std::int64_t shown = 0;
        const std::int64_t deadline = started + 10'000'000'000;
        while (!shown && monotonicNs() < deadline) {
            if (!XPending(display)) {
                pollfd p{ConnectionNumber(display), POLLIN, 0};
                poll(&p, 1, 50);
                if (waitpid(child, nullptr, WNOHANG) == child) {
                    std::fprintf(stderr, "bench_startup: the program ended before its window showed\n");
                    return 1;
                }
                if (!XPending(display))
                    continue;
            }
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == MapNotify && titleOf(display, e.xmap.window) == wanted)
                shown = monotonicNs();
        }
        end(child);
        if (!shown) {
            std::fprintf(stderr, "bench_startup: no window \"%s\" within 10 s\n", wanted.c_str());
            return 1;
        }
        ms.push_back(double(shown - started) / 1e6);
        std::printf("run %d: %.1f ms\n", run + 1, ms.back());
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    std::printf("median_ms=%.1f\n", median);
    XCloseDisplay(display);
    return 0;
}
