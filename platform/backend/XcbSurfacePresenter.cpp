/*
 * Puts a canvas into an X window through two images in memory shared with the server, used in
 * turn. Creation settles the window's pixel format and tries the sharing once, so a failure shows
 * before the presenter is in use. Each present then fits the images to the canvas size in device
 * pixels, brings one image up to date from the canvas, and queues puts for the parts of the window
 * that need them. An image misses the changes of the present made with the other one, so the last
 * change list is kept and copied along with the new one.
 */
#include "platform/backend/XcbSurfacePresenter.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quavera {

namespace {

// xcb allocates replies and errors with malloc and leaves them to the caller, so they go with free
// rather than delete.
struct Freed {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Freed>;

// The shift of an 8-bit channel mask, or -1 for any other mask.
int byteShift(std::uint32_t mask)
{
    // A zero mask has no lowest set bit, and its count of 32 would be too far to shift. For 0xFF00
    // the shift is 8 and 0xFF << 8 gives the mask back; 0x7C00 starts at bit 10 but is only five
    // bits wide, so it yields -1.
    const int shift = mask ? std::countr_zero(mask) : 0;
    return mask && mask == (0xFFu << shift) ? shift : -1;
}

// The result points into the connection's own setup data: it is not to be freed and lasts no
// longer than the connection. Null if no screen lists the visual.
const xcb_visualtype_t* visualOf(const xcb_setup_t* setup, xcb_visualid_t id)
{
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem; xcb_depth_next(&depth))
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual))
                if (visual.data->visual_id == id)
                    return visual.data;
    return nullptr;
}

// Depth counts the bits that carry meaning, not the storage: pixels of depth 24 often take 32
// bits. An unlisted depth gives 0, which fails the caller's test for 32.
int bitsPerPixel(const xcb_setup_t* setup, std::uint8_t depth)
{
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
        if (format.data->depth == depth)
            return format.data->bits_per_pixel;
    return 0;
}

} // namespace

// Null at any failed step, and MakeSurfacePresenter then goes on to another presenter. The tests
// that need no answer about the window come before the two requests that do.
std::unique_ptr<XcbSurfacePresenter> XcbSurfacePresenter::Create(TPaintBox& surface)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!shm || !shm->present)
        return nullptr;
    // The window's own format, asked once.
    const auto window = static_cast<xcb_window_t>(surface.window()->winId());
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!geometry || !attributes)
        return nullptr;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_visualtype_t* visual = visualOf(setup, attributes->visual);
    // The images hold four bytes a pixel with the colours directly in them, so palette visuals and
    // other pixel sizes are turned down.
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || bitsPerPixel(setup, geometry->depth) != 32)
        return nullptr;
    const int red = byteShift(visual->red_mask), green = byteShift(visual->green_mask),
              blue = byteShift(visual->blue_mask);
    if (red < 0 || green < 0 || blue < 0)
        return nullptr;
    // A window of depth 32 takes the alpha from the pixels: opaque.
    const std::uint32_t colours = visual->red_mask | visual->green_mask | visual->blue_mask;
    // With masks 0xFF0000, 0xFF00 and 0xFF the bits left over are 0xFF000000, the alpha.
    const PixelLayout layout{red, green, blue, geometry->depth == 32 ? ~colours : 0u};
    std::unique_ptr<XcbSurfacePresenter> presenter(
        new XcbSurfacePresenter(surface, connection, window, layout, geometry->depth));
    // A server on another machine cannot attach the program's memory.
    if (!presenter->makeImages(surface.GetCanvas().Width(), surface.GetCanvas().Height()))
        return nullptr;
    return presenter;
}

XcbSurfacePresenter::XcbSurfacePresenter(TPaintBox& surface, xcb_connection_t* connection, std::uint32_t window,
                                         PixelLayout layout, std::uint8_t depth)
    : surface_(surface), connection_(connection), window_(window), gc_(xcb_generate_id(connection)),
      layout_(layout), depth_(depth)
{
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
}

// The detaches and the free only wait in the connection's buffer until the flush sends them.
XcbSurfacePresenter::~XcbSurfacePresenter()
{
    releaseImages();
    xcb_free_gc(connection_, gc_);
    xcb_flush(connection_);
}

// Keeps the images if the size is unchanged, otherwise replaces both. On failure neither is left
// and the stored size is 0 by 0, so the next present tries again.
bool XcbSurfacePresenter::makeImages(int width, int height)
{
    if (width == imageWidth_ && height == imageHeight_ && images_[0].pixels)
        return true;
    releaseImages();
    if (width <= 0 || height <= 0)
        return false;
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    for (SharedImage& image : images_) {
        if (!attach(image, bytes)) {
            releaseImages();
            return false;
        }
    }
    imageWidth_ = width;
    imageHeight_ = height;
    // New images hold no picture yet, so each is filled whole at its first use.
    imageStale_[0] = imageStale_[1] = true;
    // The canvas column for each image column, worked out once per size: with a canvas 100 wide
    // and an image 150 wide, column 4 shows canvas column 4 * 100 / 150 = 2.
    const int canvasWidth = surface_.GetCanvas().Width();
    canvasColumn_.resize(std::size_t(width));
    for (int x = 0; x < width; ++x)
        canvasColumn_[std::size_t(x)] = int(std::int64_t{x} * canvasWidth / width);
    return true;
}

// Fills in `image` only when both sides have the memory; after a failure it is unchanged and there
// is nothing to release.
bool XcbSurfacePresenter::attach(SharedImage& image, std::size_t bytes)
{
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* memory = shmat(id, nullptr, 0);
    // shmat reports failure as -1, not null. The segment would outlive the program, so it is
    // removed here by hand.
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(connection_);
    // The server only reads the image. Checked: the one wait for the server, at set-up.
    Reply<xcb_generic_error_t> error(
        xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment, std::uint32_t(id), 1)));
    // Attached or not, the segment goes once both sides let go of it.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        shmdt(memory);
        return false;
    }
    image.segment = segment;
    image.pixels = static_cast<std::uint32_t*>(memory);
    return true;
}

// Copes with a half-made pair: an image without pixels was never attached and is skipped.
void XcbSurfacePresenter::releaseImages()
{
    for (SharedImage& image : images_) {
        if (!image.pixels)
            continue;
        // A present still under way is read before the detach: the requests keep their order.
        xcb_shm_detach(connection_, image.segment);
        shmdt(image.pixels);
        image = SharedImage{};
    }
    imageWidth_ = imageHeight_ = 0;
}

// Copies the canvas pixels that belong under `device`, which must be non-empty and lie within the
// image. Sizes that differ are scaled by taking the nearest canvas pixel before, without
// smoothing.
void XcbSurfacePresenter::fill(std::uint32_t* image, const QRect& device)
{
    const Canvas& canvas = surface_.GetCanvas();
    const std::uint32_t* source = canvas.Pixels().data();
    const int canvasWidth = canvas.Width();
    const std::size_t bytes = std::size_t(device.width()) * 4;
    if (imageHeight_ == canvas.Height() && imageWidth_ == canvasWidth) {
        // A pixel each: the rows as they are.
        const std::size_t first = std::size_t(device.top()) * std::size_t(canvasWidth) + std::size_t(device.left());
        for (std::size_t at = first, end = first + std::size_t(device.height()) * std::size_t(canvasWidth); at < end;
             at += std::size_t(canvasWidth))
            std::memcpy(image + at, source + at, bytes);
        return;
    }
    const std::uint32_t* previous = nullptr;
    int previousRow = -1;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        // With a canvas 100 high and an image 150 high, rows 3 and 4 both show canvas row 2, so
        // row 4 is copied from the finished row 3 instead of being scaled again.
        const int row = int(std::int64_t{y} * canvas.Height() / imageHeight_);
        std::uint32_t* out = image + std::size_t(y) * std::size_t(imageWidth_) + device.left();
        const std::uint32_t* in = source + std::size_t(row) * std::size_t(canvasWidth);
        if (row == previousRow)
            std::memcpy(out, previous, bytes);
        else if (imageWidth_ == canvasWidth)
            std::memcpy(out, in + device.left(), bytes);
        else
            for (int x = device.left(); x <= device.right(); ++x)
                *out++ = in[canvasColumn_[std::size_t(x)]];
        // Worked out afresh because the column loop has moved `out` to the end of the row.
        previous = image + std::size_t(y) * std::size_t(imageWidth_) + device.left();
        previousRow = row;
    }
}

// From canvas to image pixels, rounded outwards so that no partly covered pixel is missed. At
// ratio 1.5, columns 1 to 2 become floor(1.5) = 1 to ceil(4.5) - 1 = 4. The result is clipped to
// the image and may be empty.
QRect XcbSurfacePresenter::deviceRect(const QRect& r, qreal ratio) const
{
    const QRect bounds(0, 0, imageWidth_, imageHeight_);
    if (ratio == 1.0)
        return r & bounds;
    return QRect(QPoint(int(std::floor(r.left() * ratio)), int(std::floor(r.top() * ratio))),
                 QPoint(int(std::ceil((r.right() + 1) * ratio)) - 1, int(std::ceil((r.bottom() + 1) * ratio)) - 1))
           & bounds;
}

bool XcbSurfacePresenter::Present(const QRegion& area)
{
    // Pixels that may have changed anywhere in it.
    std::vector<CanvasArea> changed;
    // QRect's right and bottom are the last pixels inside, while the areas end one past them.
    for (const QRect& r : area)
        changed.push_back({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    return PresentChanges(QRegion(), changed);
}

// `changed` is copied from the canvas and shown; `area` is only put again from the image, for
// places where the window lost the picture. Both are in canvas pixels.
bool XcbSurfacePresenter::PresentChanges(const QRegion& area, const std::vector<CanvasArea>& changed)
{
    const Canvas& canvas = surface_.GetCanvas();
    const qreal ratio = surface_.devicePixelRatioF();
    if (!makeImages(qRound(canvas.Width() * ratio), qRound(canvas.Height() * ratio)))
        return false;
    const QPoint origin = surface_.mapTo(surface_.window(), QPoint(0, 0));
    const int left = qRound(origin.x() * ratio), top = qRound(origin.y() * ratio);
    const QRect whole(0, 0, imageWidth_, imageHeight_);
    // After a move within the window, the pixels at the new place are not the plot's, so the whole
    // image is put there.
    const bool moved = origin != lastOrigin_;
    lastOrigin_ = origin;
    // The server may still be reading the image handed over last, so this present writes the
    // other.
    const int written = next_;
    const SharedImage& image = images_[written];
    next_ ^= 1;

    // Into the image: what changed since it was written, the present before last.
    if (std::exchange(imageStale_[written], false)) {
        fill(image.pixels, whole);
    } else {
        // If presents A, B and C follow each other, C writes the image last written at A, which
        // lacks B's changes. The pixels come from the canvas as it is now, so B's areas get their
        // current content.
        bands_ = changeBands_.Of(canvas.Width(), {&lastChanges_, &changed});
        for (const QRect& b : bands_)
            if (const QRect device = deviceRect(b, ratio); !device.isEmpty())
                fill(image.pixels, device);
    }
    // Kept after a whole fill too, since the other image has not had these changes.
    lastChanges_ = changed;

    // To the window: what changed since the last present, and where it shows something else.
    bands_.clear();
    if (moved) {
        bands_.push_back(whole);
    } else {
        // The last present's changes are left out here: the window already shows them.
        bands_ = changeBands_.Of(canvas.Width(), {&changed});
        for (QRect& b : bands_)
            b = deviceRect(b, ratio);
        for (const QRect& r : area)
            bands_.push_back(deviceRect(r, ratio));
    }
    for (const QRect& part : bands_) {
        if (part.isEmpty())
            continue;
        // A part keeps its place in the image, shifted by the surface's corner: with the corner at
        // (5, 7), the part at (10, 20) lands at (15, 27). No completion event is asked for.
        xcb_shm_put_image(connection_, window_, gc_, std::uint16_t(imageWidth_), std::uint16_t(imageHeight_),
                          std::uint16_t(part.x()), std::uint16_t(part.y()), std::uint16_t(part.width()),
                          std::uint16_t(part.height()), std::int16_t(left + part.x()), std::int16_t(top + part.y()),
                          depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, image.segment, 0);
    }
    // Sends the queued puts without waiting for the server to carry them out.
    xcb_flush(connection_);
    return false;
}

} // namespace quavera
