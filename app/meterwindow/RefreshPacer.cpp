/*
 * Runs a refresh at once when a whole screen interval has passed since the last, and otherwise
 * arms a single-shot timer for the rest of it, which gathers further changes into one run.
 */
#include "app/meterwindow/RefreshPacer.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quavera {

namespace {

constexpr double kFastestHz = 60;

} // namespace

RefreshPacer::RefreshPacer(QWidget& view, std::function<void()> refresh)
    : QObject(&view), view_(view), refresh_(std::move(refresh))
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { run(); });
}

int RefreshPacer::intervalNs() const
{
    const QScreen* screen = view_.screen();
    const double hz = screen && screen->refreshRate() >= 1 ? std::min(screen->refreshRate(), kFastestHz) : kFastestHz;
    return static_cast<int>(1e9 / hz);
}

void RefreshPacer::changed()
{
    if (timer_.isActive())
        return;
    const qint64 interval = intervalNs();
    const qint64 since = sinceRefresh_.isValid() ? sinceRefresh_.nsecsElapsed() : interval;
    // The wait is rounded up to whole milliseconds: with 10,000,000 of 16,666,666 ns gone,
    // 6,666,666 remain, giving 7 ms.
    if (since >= interval)
        run();
    else
        timer_.start(static_cast<int>((interval - since + 999'999) / 1'000'000));
}

void RefreshPacer::run()
{
    sinceRefresh_.start();
    refresh_();
}

} // namespace quavera
