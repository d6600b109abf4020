#pragma once
// Paces a view's repaints to its screen: changed() says the view has something new, and the
// view's refresh runs at most once a refresh of the screen (at most 60 times a second), the
// first change after a quiet refresh at once, later ones together at the refresh's end.
// Nothing runs while nothing changes: no timer ticks between changes.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace quavera {

class RefreshPacer : public QObject {
public:
    // refresh is called with the view's new content; view's screen gives the pace.
    RefreshPacer(QWidget& view, std::function<void()> refresh);

    void changed();
    // Nothing waiting any more (the view was hidden, or refreshed otherwise).
    void cancel() { timer_.stop(); }
    // The least time between two refreshes: one refresh of the screen, at least 1/60 s.
    int intervalNs() const;

private:
    void run();

    QWidget& view_;
    std::function<void()> refresh_;
    QElapsedTimer sinceRefresh_;
    QTimer timer_;
};

} // namespace quavera
