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
//
// The pixels are held in the layout of the screen that shows them, so that showing them
// takes no conversion: colours are translated once, when the pen or the brush is set.
//
// A plot clears the surface with the same rectangle every time and draws a thin trace over
// it: the canvas remembers the last rectangle and where lines were drawn since, and the
// same rectangle again fills only there. The pixels come out exactly as if it filled
// everything.
//
// It also keeps where its pixels may have changed since it was last asked (TakeChanges),
// so that what shows the surface copies only those parts.

#include <cstdint>
#include <vector>

namespace quavera {

// GUI colour value, 0x00BBGGRR.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clRed = 0x0000FF;

// Where a colour's bytes lie in a 32-bit pixel, and the bits every pixel carries besides
// (an opaque alpha, say).
struct PixelLayout {
    int redShift = 0;
    int greenShift = 8;
    int blueShift = 16;
    std::uint32_t fixedBits = 0;

    constexpr std::uint32_t PixelOf(TColor colour) const
    {
        return ((colour & 0xFFu) << redShift) | (((colour >> 8) & 0xFFu) << greenShift)
               | (((colour >> 16) & 0xFFu) << blueShift) | fixedBits;
    }
    constexpr TColor ColorOf(std::uint32_t pixel) const
    {
        return ((pixel >> redShift) & 0xFFu) | (((pixel >> greenShift) & 0xFFu) << 8)
               | (((pixel >> blueShift) & 0xFFu) << 16);
    }
    friend constexpr bool operator==(const PixelLayout&, const PixelLayout&) = default;
};

// The layout of a colour value itself, 0x00BBGGRR.
inline constexpr PixelLayout kColorValueLayout{};

// Columns x1..x2-1 of rows y1..y2-1.
struct CanvasArea {
    int x1, y1, x2, y2;
    friend bool operator==(const CanvasArea&, const CanvasArea&) = default;
};

class Canvas {
public:
    Canvas(int width, int height, TColor initial = clAqua, PixelLayout layout = kColorValueLayout);

    int Width() const { return width_; }
    int Height() const { return height_; }

    TColor PenColor() const { return layout_.ColorOf(pen_); }
    void SetPenColor(TColor colour) { pen_ = layout_.PixelOf(colour); }
    TColor BrushColor() const { return layout_.ColorOf(brush_); }
    void SetBrushColor(TColor colour) { brush_ = layout_.PixelOf(colour); }

    const PixelLayout& Layout() const { return layout_; }
    // Holds the picture, the pen and the brush in `layout` from now on; every pixel keeps
    // its colour.
    void SetLayout(const PixelLayout& layout);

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
    // Row-major, Width() * Height() pixels in Layout(); with the default layout each is
    // the pixel's colour value.
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }

    // Where pixels may differ from what they were at the last call, the whole surface at the
    // first: every pixel written since lies in these areas (which may hold unchanged ones,
    // and may overlap), all on the surface. Forgets them.
    std::vector<CanvasArea> TakeChanges();

private:
    // The last rectangle drawn, as drawn (corners in order, pen and brush pixels).
    struct Cleared {
        int x1, y1, x2, y2;
        std::uint32_t pen, brush;
        friend bool operator==(const Cleared&, const Cleared&) = default;
    };
    // Where lines were drawn since the last rectangle: the surface in upright pieces of
    // kPieceWidth columns, each with the rows drawn over in it, from firstRow to lastRow;
    // and the rows a flat line took across many pieces, which would widen those far too much.
    static constexpr int kPieceShift = 3;
    static constexpr int kPieceWidth = 1 << kPieceShift;
    struct Piece {
        int firstRow, lastRow; // none while firstRow > lastRow
    };
    struct Span {
        int y1, y2, x1, x2;
    };
    static constexpr std::size_t kMostSpans = 16;
    // Parts of the surface, as pieces and spans; a span more than these widens pieces.
    struct Marks {
        std::vector<Piece> pieces;
        Span spans[kMostSpans];
        std::size_t spanCount = 0;
        void mark(int x1, int x2, int y1, int y2); // columns x1..x2 of rows y1..y2
        void add(const Marks& other);
        void clear(int height);
    };
    void fillRow(int y, long long x1, long long x2, std::uint32_t pixel);
    void drawRectangle(const Cleared& r, bool onlyDrawnOver);
    // Columns x1..x2 of rows y1..y2, all on the surface, were drawn over.
    void markDrawn(int x1, int x2, int y1, int y2);
    void forgetDrawn();
    void changedEverywhere();

    int width_;
    int height_;
    PixelLayout layout_;
    std::vector<std::uint32_t> pixels_;
    std::uint32_t pen_;   // in layout_, as every pixel
    std::uint32_t brush_;
    int penX_ = 0;
    int penY_ = 0;
    bool clearedValid_ = false;
    Cleared cleared_{};
    Marks drawn_;   // lines since the last rectangle
    Marks changed_; // pixels written since the last TakeChanges(), but for drawn_'s lines
};

} // namespace quavera
