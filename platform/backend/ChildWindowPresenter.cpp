/*
 * Shows the canvas through a Wayland subsurface laid over the plot's window, copying changed
 * pixels into shared-memory buffers that the compositor reads. Create binds the globals; the first
 * present makes the surface, and each later one adds its changes to unshown_ and tries commit. A
 * picture that must wait sets held_, and the frame callback or a buffer's release tries it again.
 * As the buffers take turns, each records in stale what it missed while another was shown. On a
 * scaled window the work goes to painted_ instead, and the subsurface is dropped.
 */
#include "platform/backend/ChildWindowPresenter.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace quavera {

namespace {

// Where the canvas changed in more pieces than this since a buffer last took a picture (a
// buffer long unused, pictures long held back), it is written whole rather than piece by
// piece.
constexpr std::size_t kMostStalePieces = 1024;

} // namespace

// Called once for each global during the roundtrip in bindGlobals. The first of each kind is kept,
// so a second announcement can't overwrite a proxy that the destructor must free.
const wl_registry_listener ChildWindowPresenter::kRegistryListener = {
    [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        auto* self = static_cast<ChildWindowPresenter*>(data);
        if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !self->compositor_) {
            // Version 4 damages in buffer coordinates.
            self->compositorVersion_ = std::min<std::uint32_t>(version, 4);
            // Binding a higher version than the one announced is a protocol error, hence the
            // minimum: an announced 5 is bound as 4, a 3 stays 3 and makes commit damage in
            // surface coordinates.
            self->compositor_ = static_cast<wl_compositor*>(
                wl_registry_bind(registry, name, &wl_compositor_interface, self->compositorVersion_));
        } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 && !self->subcompositor_) {
            self->subcompositor_ =
                static_cast<wl_subcompositor*>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !self->shm_) {
            self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        }
    },
    [](void*, wl_registry*, std::uint32_t) {},
};

const wl_callback_listener ChildWindowPresenter::kFrameListener = {
    [](void* data, wl_callback*, std::uint32_t) { static_cast<ChildWindowPresenter*>(data)->frameDone(); },
};

const wl_buffer_listener ChildWindowPresenter::kBufferListener = {
    [](void* data, wl_buffer* buffer) { static_cast<ChildWindowPresenter*>(data)->released(buffer); },
};

// Returns null when the platform isn't Wayland or a global is lacking. In the latter case the
// half-made presenter is destroyed here, and its destructor releases whatever had been bound.
std::unique_ptr<ChildWindowPresenter> ChildWindowPresenter::Create(TPaintBox& surface)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display)
        return nullptr;
    std::unique_ptr<ChildWindowPresenter> presenter(new ChildWindowPresenter(surface, display));
    if (!presenter->bindGlobals())
        return nullptr;
    return presenter;
}

ChildWindowPresenter::ChildWindowPresenter(TPaintBox& surface, wl_display* display)
    : surface_(surface), display_(display), painted_(surface, QtSurfacePresenter::Repaints::ShowThePlot)
{
}

ChildWindowPresenter::~ChildWindowPresenter()
{
    // The connection's context is the window, which may outlive this presenter; left connected,
    // the lambda would call dropSurface on a destroyed object.
    QObject::disconnect(visibility_);
    dropSurface();
    if (shm_)
        wl_shm_destroy(shm_);
    if (subcompositor_)
        wl_subcompositor_destroy(subcompositor_);
    if (compositor_)
        wl_compositor_destroy(compositor_);
    if (registry_)
        wl_registry_destroy(registry_);
    // A queue goes after the proxies attached to it, so the globals bound on it are destroyed
    // first.
    if (setUpQueue_)
        wl_event_queue_destroy(setUpQueue_);
    // The display is Qt's and stays open; the destroy requests above are only buffered until a
    // flush sends them.
    wl_display_flush(display_);
}

bool ChildWindowPresenter::bindGlobals()
{
    // The globals are bound on a queue of their own, so that the one wait for the
    // compositor, here, dispatches nothing of Qt's.
    setUpQueue_ = wl_display_create_queue(display_);
    // A registry made through the wrapper is on the private queue from its birth. Moving it there
    // after its creation would leave a moment in which its events could land on Qt's queue.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    if (!setUpQueue_ || !wrapper)
        return false;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), setUpQueue_);
    registry_ = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // One roundtrip is enough, since the compositor announces its globals before it answers the
    // sync. Objects made from these globals inherit this queue, which is not dispatched again, so
    // makeSurface must move those that receive events to the default one.
    const bool answered = wl_display_roundtrip_queue(display_, setUpQueue_) >= 0;
    wl_registry_destroy(registry_);
    registry_ = nullptr;
    return answered && compositor_ && subcompositor_ && shm_;
}

// On failure some members may already be set; the caller clears them with dropSurface.
bool ChildWindowPresenter::makeSurface(wl_surface* parent)
{
    const Canvas& canvas = surface_.GetCanvas();
    const int width = canvas.Width(), height = canvas.Height();
    if (width <= 0 || height <= 0)
        return false;
    const int stride = width * 4;
    const std::size_t bufferBytes = std::size_t(stride) * std::size_t(height);
    // All buffers share one mapping, end to end: at 600 by 400 a row takes 2400 bytes and a buffer
    // 960000, so the second one starts at byte 960000.
    memoryBytes_ = bufferBytes * buffers_.size();
    const int fd = memfd_create("quavera-plot", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    if (ftruncate(fd, off_t(memoryBytes_)) != 0) {
        close(fd);
        return false;
    }
    memory_ = mmap(nullptr, memoryBytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory_ == MAP_FAILED) {
        memory_ = nullptr;
        close(fd);
        return false;
    }
    pool_ = wl_shm_create_pool(shm_, fd, int(memoryBytes_));
    // The mapping and the pool keep the memory alive without this descriptor.
    close(fd);
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        Buffer& b = buffers_[i];
        b = Buffer{};
        b.buffer = wl_shm_pool_create_buffer(pool_, int(i * bufferBytes), width, height, stride, WL_SHM_FORMAT_XRGB8888);
        // Released on Qt's own queue: dispatched on the GUI thread with the rest.
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(b.buffer), nullptr);
        wl_buffer_add_listener(b.buffer, &kBufferListener, this);
        b.pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(memory_) + i * bufferBytes);
    }
    child_ = wl_compositor_create_surface(compositor_);
    // Its frame callbacks come on Qt's own queue too.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(child_), nullptr);
    subsurface_ = wl_subcompositor_get_subsurface(subcompositor_, child_, parent);
    // Desynchronised, a commit on the child shows at once; otherwise it would wait for the
    // parent's next commit, that is, for Qt to paint the window.
    wl_subsurface_set_desync(subsurface_);
    // No input: clicks and the wheel reach the window beneath. Opaque everywhere.
    wl_region* none = wl_compositor_create_region(compositor_);
    wl_surface_set_input_region(child_, none);
    wl_region_destroy(none);
    wl_region* all = wl_compositor_create_region(compositor_);
    wl_region_add(all, 0, 0, width, height);
    wl_surface_set_opaque_region(child_, all);
    wl_region_destroy(all);
    parent_ = parent;
    // Stands for not placed yet, so that the first commit sends a position.
    placed_ = QPoint(-1, -1);
    // A new surface has shown nothing, so its first picture must damage the whole canvas, however
    // little the caller says has changed.
    unshown_.assign(1, CanvasArea{0, 0, width, height});
    return true;
}

// Can be called at any stage, even after a makeSurface that failed halfway, as each member is
// tested and then cleared. Destroying the callback first keeps a late frame event from reaching
// frameDone. Forgetting the held picture loses nothing: the next makeSurface marks the whole
// canvas as unshown.
void ChildWindowPresenter::dropSurface()
{
    if (frame_)
        wl_callback_destroy(frame_);
    frame_ = nullptr;
    held_ = false;
    for (Buffer& b : buffers_) {
        if (b.buffer)
            wl_buffer_destroy(b.buffer);
        b = Buffer{};
    }
    if (pool_)
        wl_shm_pool_destroy(pool_);
    pool_ = nullptr;
    if (memory_)
        munmap(memory_, memoryBytes_);
    memory_ = nullptr;
    if (subsurface_)
        wl_subsurface_destroy(subsurface_);
    subsurface_ = nullptr;
    if (child_)
        wl_surface_destroy(child_);
    child_ = nullptr;
    parent_ = nullptr;
    unshown_.clear();
}

bool ChildWindowPresenter::Present(const QRegion& area)
{
    return PresentChanges(area, {});
}

bool ChildWindowPresenter::PresentChanges(const QRegion& area, const std::vector<CanvasArea>& changed)
{
    QWindow* top = surface_.window()->windowHandle();
    if (!top || !top->isVisible())
        return false;
    // A canvas pixel over a block of the window's pixels: Qt's painting scales it.
    if (top->devicePixelRatio() != 1.0) {
        // Only on the change to a scaled window: the subsurface would otherwise go on covering
        // what Qt paints beneath it.
        if (!scaled_)
            dropSurface();
        scaled_ = true;
        return painted_.PresentChanges(area, changed);
    }
    scaled_ = false;
    const Canvas& canvas = surface_.GetCanvas();
    if (child_ && (canvas.Width() * 4 * canvas.Height() * int(buffers_.size()) != int(memoryBytes_)))
        dropSurface();
    if (!child_) {
        auto* parent = static_cast<wl_surface*>(
            QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", top));
        if (!parent || !makeSurface(parent)) {
            dropSurface();
            return false;
        }
        if (!visibility_) {
            // Hidden, the window may lose its surface, and the subsurface with it.
            visibility_ = QObject::connect(top, &QWindow::visibleChanged, top, [this](bool) { dropSurface(); });
        }
    }
    // Gathered after makeSurface, which replaces the list. QRect's right() and bottom() are
    // inclusive while a CanvasArea ends one past: x 10 with width 5 has right() 14 and is stored
    // as 10 to 15.
    unshown_.insert(unshown_.end(), changed.begin(), changed.end());
    for (const QRect& r : area)
        unshown_.push_back({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    // The compositor has not shown the last picture yet: this one follows at its frame
    // callback, and those that come before it are gathered into it.
    if (frame_ || held_ || !commit())
        held_ = true;
    if (unshown_.size() > kMostStalePieces)
        unshown_.assign(1, CanvasArea{0, 0, canvas.Width(), canvas.Height()});
    return false;
}

// Returns false, with unshown_ untouched, when there is no native window or every buffer is still
// with the compositor; the caller then keeps the picture held.
bool ChildWindowPresenter::commit()
{
    // A held picture may meet its frame callback after the window lost its native window.
    const QWindow* top = surface_.window()->windowHandle();
    if (!top)
        return false;
    // The free buffer that needs the least copying.
    Buffer* chosen = nullptr;
    std::size_t least = std::numeric_limits<std::size_t>::max();
    for (Buffer& b : buffers_) {
        // A buffer to be written whole costs one less than the starting value of least, so it
        // comes last but is still taken when no other is free.
        const std::size_t cost = b.whole ? std::numeric_limits<std::size_t>::max() - 1 : b.stale.size();
        if (!b.busy && cost < least) {
            chosen = &b;
            least = cost;
        }
    }
    if (!chosen)
        return false;
    const Canvas& canvas = surface_.GetCanvas();
    const int width = canvas.Width();
    const std::uint32_t* source = canvas.Pixels().data();
    auto copy = [&](const QRect& r) {
        const QRect part = r & QRect(0, 0, width, canvas.Height());
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(part.left());
            std::memcpy(chosen->pixels + at, source + at, std::size_t(part.width()) * 4);
        }
    };
    // The chosen buffer lacks both the pictures shown from other buffers and the new changes. If
    // picture 1 went to one buffer and 2 to another, picture 3 in the first copies the pieces of 2
    // and 3.
    if (chosen->whole)
        copy(QRect(0, 0, width, canvas.Height()));
    else
        for (const QRect& r : bands_.Of(width, {&chosen->stale, &unshown_}))
            copy(r);
    for (Buffer& b : buffers_) {
        if (&b == chosen || b.whole)
            continue;
        b.stale.insert(b.stale.end(), unshown_.begin(), unshown_.end());
        if (b.stale.size() > kMostStalePieces) {
            b.whole = true;
            b.stale.clear();
        }
    }
    chosen->stale.clear();
    chosen->whole = false;
    // Its pixels must not be written again until the compositor's release event clears this in
    // released.
    chosen->busy = true;

    const QMargins frame = top->frameMargins();
    const QPoint origin = surface_.mapTo(surface_.window(), QPoint(0, 0)) + QPoint(frame.left(), frame.top());
    const bool moved = origin != placed_;
    if (moved) {
        wl_subsurface_set_position(subsurface_, origin.x(), origin.y());
        placed_ = origin;
    }
    wl_surface_attach(child_, chosen->buffer, 0, 0);
    // Damage covers only what differs from the picture on screen; the stale pieces were already
    // shown from another buffer. This call overwrites the bands used for copying, which are
    // finished with by now.
    for (const QRect& r : bands_.Of(width, {&unshown_})) {
        if (compositorVersion_ >= 4)
            wl_surface_damage_buffer(child_, r.x(), r.y(), r.width(), r.height());
        else
            wl_surface_damage(child_, r.x(), r.y(), r.width(), r.height());
    }
    unshown_.clear();
    // The frame request belongs to the pending state, so it must precede the commit that it is to
    // report on.
    frame_ = wl_surface_frame(child_);
    wl_callback_add_listener(frame_, &kFrameListener, this);
    wl_surface_commit(child_);
    wl_display_flush(display_);
    // The place of a subsurface is its parent's state: it takes effect at the top-level
    // window's next picture, which this asks for.
    if (moved)
        surface_.update();
    return true;
}

// The callback fires once. frame_ is cleared before commit, which stores a new one there; if no
// buffer is free the picture stays held and released tries again.
void ChildWindowPresenter::frameDone()
{
    wl_callback_destroy(frame_);
    frame_ = nullptr;
    if (held_)
        held_ = !commit();
}

void ChildWindowPresenter::released(wl_buffer* buffer)
{
    for (Buffer& b : buffers_)
        if (b.buffer == buffer)
            b.busy = false;
    // With a frame callback still pending, frameDone will send the held picture, so a release only
    // steps in when none is.
    if (held_ && !frame_)
        held_ = !commit();
}

void ChildWindowPresenter::Paint(QPaintEvent& event)
{
    if (scaled_)
        painted_.Paint(event);
}

} // namespace quavera
