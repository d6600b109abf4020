#pragma once
// Shows the surface in a native window of its own, a child of the top-level window lying
// over the surface: on Wayland a subsurface with shared-memory buffers of its own, painted
// and committed alone, without a repaint of the top-level window and its backing store.
// The child window takes no input: clicks and the wheel reach the window beneath. It is
// shown at the first present, so the start-up picture shows until then, and it keeps the
// last picture, which is what a compositor that keeps every window's picture shows.

#include "platform/standin/vcl/PaintBox.h"

#include <QPointer>
#include <QRect>

#include <memory>

class QBackingStore;

namespace quavera {

class ChildWindowPresenter : public SurfacePresenter {
public:
    // Null while the surface's top-level window has no native window.
    static std::unique_ptr<ChildWindowPresenter> Create(TPaintBox& surface);
    ~ChildWindowPresenter() override;

    PixelLayout Layout() const override;
    bool Present(const QRegion& area) override;
    bool RepaintsCoveredWindows() const override { return false; }

private:
    ChildWindowPresenter(TPaintBox& surface, QWindow* window);

    TPaintBox& surface_;
    QPointer<QWindow> window_; // the top-level window's child: it goes with it at the latest
    std::unique_ptr<QBackingStore> store_;
    QRect placed_; // where the top-level window last placed the child window
};

} // namespace quavera
