// The scrolling picture on an X server: two images of the ring in memory the server shares
// take the shows in turn, and each show copies into its image only the rows written since that
// image was last written (a row or two a frame), then puts the image into the window in two
// pieces, the ring's top to its end and then its start: the picture moves without a copy of
// it in the program or its pixels crossing the socket. An image is written again only at the
// show after next, a refresh or more later, when the server has long read it, so no show
// waits for the server's completion event, and none is asked for. Every show puts the whole
// picture, so an uncovered part of the window has it again at the next. Requests go on Qt's
// own connection, in order with Qt's drawing.
#include "platform/backend/ScrollingPicture.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace quavera {

namespace {

struct Freed {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Freed>;

// The crosshair's dashes, 4 pixels on and 2 off, as Qt's dashed pen of one pixel; white at
// 170 of 255 over the picture.
constexpr int kDashOn = 4;
constexpr int kDashPeriod = 6;
constexpr std::uint32_t kCrossAlpha = 170;

std::uint32_t whitened(std::uint32_t pixel)
{
    std::uint32_t out = 0xFF000000u;
    for (const int shift : {16, 8, 0}) {
        const std::uint32_t c = (pixel >> shift) & 0xFFu;
        out |= ((255 * kCrossAlpha + c * (255 - kCrossAlpha) + 127) / 255) << shift;
    }
    return out;
}

// True where the window's pixels are Qt's 32-bit RGB as they lie in memory: 8-bit channels at
// 16, 8 and 0, 32 bits a pixel, in the byte order of this processor.
bool takesRgb32(const xcb_setup_t* setup, xcb_visualid_t id, std::uint8_t depth)
{
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != (std::endian::native == std::endian::little))
        return false;
    bool bits32 = false;
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
        if (format.data->depth == depth)
            bits32 = format.data->bits_per_pixel == 32;
    if (!bits32)
        return false;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem; xcb_depth_next(&d))
            for (auto visual = xcb_depth_visuals_iterator(d.data); visual.rem; xcb_visualtype_next(&visual))
                if (visual.data->visual_id == id)
                    return visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual.data->red_mask == 0xFF0000u &&
                           visual.data->green_mask == 0xFF00u && visual.data->blue_mask == 0xFFu;
    return false;
}

class XcbScrollingPicture final : public ScrollingPicture {
public:
    XcbScrollingPicture(QWindow& window, xcb_connection_t* connection, std::uint8_t depth)
        : window_(window), connection_(connection), depth_(depth), gc_(xcb_generate_id(connection))
    {
        const std::uint32_t noExposures = 0;
        xcb_create_gc(connection_, gc_, xcb_window_t(window_.winId()), XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        // In 4-byte units; beyond it a put goes in several requests.
        requestBytes_ = std::size_t(xcb_get_maximum_request_length(connection_)) * 4;
    }
    ~XcbScrollingPicture() override
    {
        release();
        xcb_free_gc(connection_, gc_);
        xcb_flush(connection_);
    }

    // Null where the server shares no memory with the program.
    bool shares() { return attach(1, 1); }

    void show(const QImage& rows, int top, int written, std::optional<QPoint> cross) override
    {
        const int width = rows.width(), height = rows.height();
        if (width <= 0 || height <= 0 || rows.depth() != 32 || rows.bytesPerLine() != qsizetype(width) * 4)
            return;
        top = std::clamp(top, 0, height - 1);
        if (!attach(width, height))
            return;
        // Into this show's image: the rows written since it was last written, the show before
        // last (those of the last show and of this one, from this one's top on).
        Shared& image = images_[next_];
        next_ ^= 1;
        const int count = image.stale ? height : std::min(height, std::min(height, written) + lastWritten_);
        image.stale = false;
        lastWritten_ = std::min(height, written);
        for (int first = top, left = count; left > 0; first = 0) {
            const int n = std::min(left, height - first);
            std::memcpy(image.pixels + std::size_t(first) * std::size_t(width), rows.constScanLine(first),
                        std::size_t(n) * std::size_t(width) * 4);
            left -= n;
        }
        // The ring to the window: from its top to its end, then from its start. The server
        // reads the image as it carries out the request; it is written again only at the show
        // after next.
        const auto window = xcb_window_t(window_.winId());
        putShared(window, image, top, height - top, 0);
        if (top > 0)
            putShared(window, image, 0, top, height - top);
        if (cross && cross->x() >= 0 && cross->x() < width && cross->y() >= 0 && cross->y() < height) {
            // Over it, its row and its column, each its pixels whitened where a dash lies.
            crossRow_.resize(std::size_t(width));
            const std::uint32_t* row = pixelsOf(rows, 0, (top + cross->y()) % height);
            for (int x = 0; x < width; ++x)
                crossRow_[std::size_t(x)] = x % kDashPeriod < kDashOn ? whitened(row[x]) : row[x];
            put(window, crossRow_.data(), width, 1, 0, cross->y());
            crossColumn_.resize(std::size_t(height));
            for (int y = 0; y < height; ++y) {
                const std::uint32_t pixel = pixelsOf(rows, cross->x(), (top + y) % height)[0];
                crossColumn_[std::size_t(y)] = y % kDashPeriod < kDashOn ? whitened(pixel) : pixel;
            }
            put(window, crossColumn_.data(), 1, height, cross->x(), 0);
        }
        xcb_flush(connection_);
    }

private:
    struct Shared {
        std::uint32_t segment = 0;
        std::uint32_t* pixels = nullptr;
        bool stale = true; // written whole at its next show
    };

    static const std::uint32_t* pixelsOf(const QImage& rows, int x, int y)
    {
        return reinterpret_cast<const std::uint32_t*>(rows.constScanLine(y)) + x;
    }

    // Two images of width x height in memory the server shares.
    bool attach(int width, int height)
    {
        if (size_ == QSize(width, height) && images_[0].pixels)
            return true;
        release();
        const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
        for (Shared& image : images_) {
            const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
            if (id < 0)
                return release(), false;
            void* memory = shmat(id, nullptr, 0);
            if (memory == reinterpret_cast<void*>(-1)) {
                shmctl(id, IPC_RMID, nullptr);
                return release(), false;
            }
            const xcb_shm_seg_t segment = xcb_generate_id(connection_);
            // The server only reads them. Checked: a wait for the server at a new size alone.
            Reply<xcb_generic_error_t> error(
                xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment, std::uint32_t(id), 1)));
            shmctl(id, IPC_RMID, nullptr); // gone once both sides let go of it
            if (error) {
                shmdt(memory);
                return release(), false;
            }
            image = Shared{segment, static_cast<std::uint32_t*>(memory), true};
        }
        size_ = QSize(width, height);
        lastWritten_ = 0;
        return true;
    }

    void release()
    {
        for (Shared& image : images_) {
            if (!image.pixels)
                continue;
            // A put under way reads it first: the requests keep their order.
            xcb_shm_detach(connection_, image.segment);
            shmdt(image.pixels);
            image = Shared{};
        }
        size_ = QSize();
    }

    void putShared(xcb_drawable_t to, const Shared& image, int first, int count, int y)
    {
        xcb_shm_put_image(connection_, to, gc_, std::uint16_t(size_.width()), std::uint16_t(size_.height()), 0,
                          std::uint16_t(first), std::uint16_t(size_.width()), std::uint16_t(count), 0, std::int16_t(y),
                          depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, image.segment, 0);
    }

    // `height` rows of `width` pixels lying one after the other, to (x, y) of `to`, in as many
    // requests as the server's longest takes.
    void put(xcb_drawable_t to, const std::uint32_t* pixels, int width, int height, int x, int y)
    {
        const std::size_t rowBytes = std::size_t(width) * 4;
        const int perRequest = int(std::max<std::size_t>(1, (requestBytes_ - 64) / rowBytes));
        for (int done = 0; done < height; done += perRequest) {
            const int count = std::min(perRequest, height - done);
            xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, to, gc_, std::uint16_t(width), std::uint16_t(count),
                          std::int16_t(x), std::int16_t(y + done), 0, depth_, std::uint32_t(rowBytes * std::size_t(count)),
                          reinterpret_cast<const std::uint8_t*>(pixels + std::size_t(done) * std::size_t(width)));
        }
    }

    QWindow& window_;
    xcb_connection_t* connection_;
    std::uint8_t depth_;
    xcb_gcontext_t gc_;
    std::size_t requestBytes_ = 0;
    Shared images_[2];
    int next_ = 0;        // the image the next show writes
    int lastWritten_ = 0; // rows the last show wrote, from its top on
    QSize size_;
    std::vector<std::uint32_t> crossRow_;
    std::vector<std::uint32_t> crossColumn_;
};

} // namespace

std::unique_ptr<ScrollingPicture> MakeScrollingPicture(QWindow& window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const auto id = xcb_window_t(window.winId());
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
    if (!geometry || !attributes || !takesRgb32(xcb_get_setup(connection), attributes->visual, geometry->depth))
        return nullptr;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!shm || !shm->present)
        return nullptr;
    auto picture = std::make_unique<XcbScrollingPicture>(window, connection, geometry->depth);
    // A server on another machine cannot attach the program's memory.
    if (!picture->shares())
        return nullptr;
    return picture;
}

} // namespace quavera
