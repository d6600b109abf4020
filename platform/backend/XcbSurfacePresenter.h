#pragma once
// Shows the surface on an X server from shared memory: the surface's part of its top-level
// window is written with an MIT-SHM PutImage on Qt's own connection, so that it keeps its
// place among Qt's own drawing, and nothing waits for the server; the server's completion
// event, seen on its way through Qt, lets the next present go. Qt's backing store keeps
// what lies beneath the surface, and that is what the window system's repaints show.

#include "platform/standin/vcl/PaintBox.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace quavera {

class XcbSurfacePresenter : public SurfacePresenter, public QAbstractNativeEventFilter {
public:
    // Null when the X server shares no memory with the program, or the window's pixels
    // are not 32 bits with a byte per colour.
    static std::unique_ptr<XcbSurfacePresenter> Create(TPaintBox& surface);
    ~XcbSurfacePresenter() override;

    PixelLayout Layout() const override { return layout_; }
    bool Present(const QRegion& area) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    XcbSurfacePresenter(TPaintBox& surface, xcb_connection_t* connection, std::uint32_t window,
                        PixelLayout layout, std::uint8_t depth, std::uint8_t completionEvent);
    // A shared image of the surface's size in device pixels.
    bool makeImage(int width, int height);
    void releaseImage();
    // Copies the canvas into the image within `device` (image coordinates), each canvas
    // pixel onto the block of device pixels it covers.
    void fill(const QRect& device);

    TPaintBox& surface_;
    xcb_connection_t* connection_;
    std::uint32_t window_;
    std::uint32_t gc_;
    PixelLayout layout_;
    std::uint8_t depth_;
    std::uint8_t completionEvent_;
    std::uint32_t segment_ = 0;
    std::uint16_t lastPut_ = 0; // the request number of the latest present, as events carry it
    std::uint32_t* pixels_ = nullptr;
    int imageWidth_ = 0;
    int imageHeight_ = 0;
    std::vector<int> canvasColumn_; // of each device column of the image
};

} // namespace quavera
