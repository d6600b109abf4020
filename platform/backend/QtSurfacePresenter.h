#pragma once
// Shows the surface through Qt's own painting: the surface paints the canvas into the
// window's backing store, which the window then hands to the window system.

#include "platform/standin/vcl/PaintBox.h"

namespace quavera {

// The layout of Qt's RGB32 images, 0xFFRRGGBB: the canvas is painted without conversion.
inline constexpr PixelLayout kQtRgb32Layout{16, 8, 0, 0xFF000000u};

class QtSurfacePresenter : public SurfacePresenter {
public:
    enum class Repaints {
        ShowBeneath,  // a repaint of the window shows what lies beneath, until the next present
        ShowThePlot,  // every repaint shows the last picture presented (none before the first)
    };
    QtSurfacePresenter(TPaintBox& surface, Repaints repaints);

    PixelLayout Layout() const override { return kQtRgb32Layout; }
    bool Present(const QRegion& area) override;
    bool RepaintsCoveredWindows() const override { return repaints_ == Repaints::ShowBeneath; }
    void Uncovered(const QRegion& area) override;
    void Paint(QPaintEvent& event) override;

private:
    TPaintBox& surface_;
    Repaints repaints_;
    bool presenting_ = false;
    bool presented_ = false;
};

} // namespace quavera
