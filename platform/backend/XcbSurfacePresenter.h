#pragma once
// Shows the surface on an X server from shared memory: the surface's part of its top-level
// window is written with an MIT-SHM PutImage on Qt's own connection, so that it keeps its
// place among Qt's own drawing, and nothing waits for the server. Two shared images take
// the presents in turn: the server copies a put's pixels while it carries out the request,
// and an image is written again only at the present after next, a refresh or more later,
// so no present needs the server's completion event (nor the wake-up it would cost). Qt's
// backing store keeps what lies beneath the surface, and that is what the window system's
// repaints show.
// A new picture is copied into its image only where the canvas changed since that image was
// written (at the present before last: the changes of the last two presents), and only the
// parts that changed since the last present are put, besides those where the window shows
// something else; in bands of columns, each the bounds of the changes in it, so that a
// thin trace costs few requests and little copying.

#include "platform/backend/ChangeBands.h"
#include "platform/standin/vcl/PaintBox.h"

#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace quavera {

class XcbSurfacePresenter : public SurfacePresenter {
public:
    // Null when the X server shares no memory with the program, or the window's pixels
    // are not 32 bits with a byte per colour.
    static std::unique_ptr<XcbSurfacePresenter> Create(TPaintBox& surface);
    ~XcbSurfacePresenter() override;

    PixelLayout Layout() const override { return layout_; }
    bool Present(const QRegion& area) override;
    bool PresentChanges(const QRegion& area, const std::vector<CanvasArea>& changed) override;

private:
    struct SharedImage {
        std::uint32_t segment = 0;
        std::uint32_t* pixels = nullptr;
    };
    XcbSurfacePresenter(TPaintBox& surface, xcb_connection_t* connection, std::uint32_t window,
                        PixelLayout layout, std::uint8_t depth);
    // The shared images, of the surface's size in device pixels.
    bool makeImages(int width, int height);
    bool attach(SharedImage& image, std::size_t bytes);
    void releaseImages();
    // Copies the canvas into `image` within `device` (image coordinates), each canvas
    // pixel onto the block of device pixels it covers.
    void fill(std::uint32_t* image, const QRect& device);
    // The device pixels (image coordinates) that `area` (surface coordinates) covers.
    QRect deviceRect(const QRect& area, qreal ratio) const;

    TPaintBox& surface_;
    xcb_connection_t* connection_;
    std::uint32_t window_;
    std::uint32_t gc_;
    PixelLayout layout_;
    std::uint8_t depth_;
    SharedImage images_[2];
    int next_ = 0; // the image the next present writes
    bool imageStale_[2] = {true, true}; // written whole at its next present
    std::vector<CanvasArea> lastChanges_; // those of the last present
    ChangeBands changeBands_;
    std::vector<QRect> bands_;
    QPoint lastOrigin_{-1, -1}; // where the last present put the surface in its window
    int imageWidth_ = 0;
    int imageHeight_ = 0;
    std::vector<int> canvasColumn_; // of each device column of the image
};

} // namespace quavera
