#pragma once
// A trace's polyline stroked one pixel wide and antialiased straight into a picture's pixels,
// and the part of the picture such a stroke can touch. The stroke splits each row (or column)
// of a segment's long axis between the two pixels its centre lies across, in 26.6 fixed point
// as Qt's cosmetic pens do, so that the trace looks as it did when Qt drew it; it costs a few
// instructions a pixel where Qt's span machinery costs over a hundred a row, which at a
// screen's pace was most of the measuring window's painting.

#include "display/meter/MeterAxes.h"
#include "display/meter/WindowPlacement.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quavera::meter {

// Pixels as 32-bit premultiplied ARGB (0xAARRGGBB), row after row, `stride` pixels apart.
struct PixelRows {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Strokes points (in pixels, the centre of pixel (x, y) at x + 0.5, y + 0.5) in colour
// (premultiplied ARGB) over what is there, touching no pixel outside clip (nor outside the
// picture). Its ends are drawn half a pixel beyond the first and the last point.
void strokePolyline(PixelRows picture, std::span<const TracePoint> points, std::uint32_t colour, Box clip);

// Where strokes within clip touch pixels: for each band of bandWidth columns of the clip, the
// rows from the highest to the lowest pixel any stroke added touches there.
class StrokeCover {
public:
    StrokeCover() = default;
    StrokeCover(Box clip, int bandWidth);

    void add(std::span<const TracePoint> points);
    void add(const StrokeCover& other); // made for the same clip and bands
    // A box for each band reached, left to right; each within the clip.
    std::vector<Box> boxes() const;

private:
    Box clip_;
    int bandWidth_ = 1;
    std::vector<int> top_;     // the highest row reached in each band; clip's bottom for none
    std::vector<int> bottom_;  // one past the lowest
};

} // namespace quavera::meter
