#pragma once
// A pixel surface with the drawing operations the plots rely on: pen and brush colours,
// rectangles, move-to and line-to, everything clipped to the surface.
//
// Line raster rule (the contract both plots are drawn by):
// - A line steps one pixel at a time along its major axis, the axis of the larger of
//   |dx| and |dy| (x when they are equal), and takes at every step the pixel nearest to
//   the exact line on the minor axis.
// - Tie rule: where the exact line passes exactly between two pixels, the pixel with the
//   larger minor coordinate is taken (the lower one for a flat line, the right-hand one
//   for a steep line), whichever way the line runs. A line and its reverse therefore
//   colour the same pixels, the end points aside.
// - The end point is not drawn; a line of length zero draws nothing.
// - Clipping selects the visible part of a line arithmetically, so a long line far off
//   the surface costs no more than a short one.

#include <cstdint>
#include <vector>

namespace quavera {

// GUI colour value, 0x00BBGGRR.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clRed = 0x0000FF;

class Canvas {
public:
    Canvas(int width, int height, TColor initial = clAqua);

    int Width() const { return width_; }
    int Height() const { return height_; }

    TColor PenColor() const { return pen_; }
    void SetPenColor(TColor colour) { pen_ = colour; }
    TColor BrushColor() const { return brush_; }
    void SetBrushColor(TColor colour) { brush_ = colour; }

    // Covers x1..x2-1 and y1..y2-1: the pen on the outermost pixels, the brush inside.
    // Corners given the other way round are swapped; an empty rectangle draws nothing.
    void Rectangle(int x1, int y1, int x2, int y2);
    void MoveTo(int x, int y);
    // Draws from the current position towards (x, y) without (x, y) itself, which then
    // becomes the current position.
    void LineTo(int x, int y);
    int PenX() const { return penX_; }
    int PenY() const { return penY_; }

    // (x, y) must lie on the surface.
    TColor Pixel(int x, int y) const;
    // Row-major, Width() * Height() values.
    const std::vector<TColor>& Pixels() const { return pixels_; }

private:
    void fillRow(int y, long long x1, long long x2, TColor colour);

    int width_;
    int height_;
    std::vector<TColor> pixels_;
    TColor pen_ = clBlack;
    TColor brush_ = 0xFFFFFF;
    int penX_ = 0;
    int penY_ = 0;
};

} // namespace quavera
