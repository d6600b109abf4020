#pragma once
// Shows the surface on Wayland in a surface of its own, a subsurface of the top-level
// window's, with shared-memory buffers of the plot's size on Qt's own connection: no repaint
// of the top-level window, no copy of its buffer, no event of Qt's for a picture.
// A picture goes to the compositor only once the compositor has shown the last one (its
// frame callback): at most one commit between two frame callbacks, none at all while the
// compositor shows nothing of the window (on a hidden workspace, say). A picture that comes
// sooner is held, later ones gathered into it, and committed at the frame callback. The
// callbacks and the buffers' releases are dispatched on the GUI thread by Qt's own reading
// of the connection (which wakes that thread for every message the compositor sends), so
// nothing else wakes for them and no timer runs.
// A buffer is written where the canvas changed since it last took a picture, and the
// compositor is told only what changed since the last picture. The subsurface takes no
// input (clicks and the wheel reach the window beneath); it is shown at the first present,
// so the start-up picture shows until then, and it keeps the last picture, which is what a
// compositor that keeps every window's picture shows. Where a canvas pixel covers more than
// one pixel of the window (a scaled screen), Qt's painting shows the surface instead.

#include "platform/backend/ChangeBands.h"
#include "platform/backend/QtSurfacePresenter.h"
#include "platform/standin/vcl/PaintBox.h"

#include <QMetaObject>
#include <QPoint>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct wl_buffer;
struct wl_buffer_listener;
struct wl_callback_listener;
struct wl_registry_listener;
struct wl_callback;
struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_shm_pool;
struct wl_subcompositor;
struct wl_subsurface;
struct wl_surface;

namespace quavera {

class ChildWindowPresenter : public SurfacePresenter {
public:
    // Null unless the application runs on a Wayland compositor that has subsurfaces and
    // shared memory.
    static std::unique_ptr<ChildWindowPresenter> Create(TPaintBox& surface);
    ~ChildWindowPresenter() override;

    PixelLayout Layout() const override { return kQtRgb32Layout; }
    bool Present(const QRegion& area) override;
    bool PresentChanges(const QRegion& area, const std::vector<CanvasArea>& changed) override;
    bool RepaintsCoveredWindows() const override { return false; }
    void Paint(QPaintEvent& event) override;

private:
    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::uint32_t* pixels = nullptr;
        bool busy = false;  // the compositor holds it
        bool whole = true;  // written whole at its next picture
        std::vector<CanvasArea> stale; // where the canvas changed since it last took a picture
    };
    ChildWindowPresenter(TPaintBox& surface, wl_display* display);
    bool bindGlobals();
    // The subsurface and its buffers over the top-level window's surface `parent`.
    bool makeSurface(wl_surface* parent);
    void dropSurface();
    // Writes the picture into a free buffer and commits it, asking for the next frame
    // callback; false when no buffer is free.
    bool commit();
    void frameDone();
    void released(wl_buffer* buffer);

    static const ::wl_registry_listener kRegistryListener;
    static const ::wl_callback_listener kFrameListener;
    static const ::wl_buffer_listener kBufferListener;

    TPaintBox& surface_;
    wl_display* display_;
    wl_event_queue* setUpQueue_ = nullptr; // the registry's and the globals' own
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    std::uint32_t compositorVersion_ = 0;
    wl_subcompositor* subcompositor_ = nullptr;
    wl_shm* shm_ = nullptr;

    wl_surface* parent_ = nullptr; // the top-level window's, which Qt owns
    wl_surface* child_ = nullptr;
    wl_subsurface* subsurface_ = nullptr;
    wl_shm_pool* pool_ = nullptr;
    void* memory_ = nullptr;
    std::size_t memoryBytes_ = 0;
    std::array<Buffer, 3> buffers_{};
    wl_callback* frame_ = nullptr; // the frame callback awaited
    QPoint placed_{-1, -1};        // where the subsurface lies on its parent
    ChangeBands bands_;
    std::vector<CanvasArea> unshown_; // changes no commit has carried yet
    bool held_ = false;      // a picture waits for the frame callback or a buffer
    bool scaled_ = false;    // Qt's painting shows the surface
    QtSurfacePresenter painted_;
    QMetaObject::Connection visibility_;
};

} // namespace quavera
