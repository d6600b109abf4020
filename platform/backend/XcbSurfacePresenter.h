#pragma once
// Shows the surface on an X server from shared memory: the surface's part of its top-level
// window is written with an MIT-SHM PutImage on Qt's own connection, so that it keeps its
// place among Qt's own drawing, and nothing waits for the server. Two shared images take
// the presents in turn: the server copies a put's pixels while it carries out the request,
// and an image is written again only at the present after next, a refresh or more later,
// so no present needs the server's completion event (nor the wake-up it would cost). Qt's
// backing store keeps what lies beneath the surface, and that is what the window system's
// repaints show.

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

    TPaintBox& surface_;
    xcb_connection_t* connection_;
    std::uint32_t window_;
    std::uint32_t gc_;
    PixelLayout layout_;
    std::uint8_t depth_;
    SharedImage images_[2];
    int next_ = 0; // the image the next present writes
    int imageWidth_ = 0;
    int imageHeight_ = 0;
    std::vector<int> canvasColumn_; // of each device column of the image
};

} // namespace quavera
