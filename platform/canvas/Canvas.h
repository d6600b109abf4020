#pragma once
// A pixel surface with the drawing operations the plots rely on: pen and brush colours,
// rectangles, move-to and line-to, everything clipped to the surface.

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
    void Rectangle(int x1, int y1, int x2, int y2);
    void MoveTo(int x, int y);
    // Draws from the current position towards (x, y) without (x, y) itself, which then
    // becomes the current position.
    void LineTo(int x, int y);

    TColor Pixel(int x, int y) const;
    // Row-major, Width() * Height() values.
    const std::vector<TColor>& Pixels() const { return pixels_; }

private:
    void plot(int x, int y, TColor colour);

    int width_;
    int height_;
    std::vector<TColor> pixels_;
    TColor pen_ = clBlack;
    TColor brush_ = 0xFFFFFF;
    int penX_ = 0;
    int penY_ = 0;
};

} // namespace quavera
