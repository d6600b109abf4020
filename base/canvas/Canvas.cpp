#include "base/canvas/Canvas.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace quavera {

namespace {

using Wide = __int128;

// Offset along the minor axis at major step k of a line with |d minor| = a and
// |d major| = b (a <= b, b > 0): the exact offset k*a/b rounded to nearest, a tie going to
// the larger coordinate, which is the larger offset when the minor axis runs forwards
// (bias = 0) and the smaller one when it runs backwards (bias = 1).
// Below this, 2ka + b (k <= b) fits 64 bits: the lines of any plot, whose division is then
// the processor's own rather than a call for 128 bits.
constexpr std::int64_t kNarrow = std::int64_t{1} << 30;

std::int64_t minorOffset(std::int64_t k, std::int64_t a, std::int64_t b, int bias)
{
    if (a < kNarrow && b < kNarrow)
        return (2 * k * a + b - bias) / (2 * b);
    return static_cast<std::int64_t>((Wide{2} * k * a + b - bias) / (Wide{2} * b));
}

// First k in [first, last] whose offset is at least lo; last + 1 if none.
std::int64_t firstAtLeast(std::int64_t lo, std::int64_t first, std::int64_t last,
                          std::int64_t a, std::int64_t b, int bias)
{
    if (minorOffset(first, a, b, bias) >= lo) return first;
    if (a == 0) return last + 1;
    // offset(k) >= lo  <=>  2ka + b - bias >= 2b*lo
    const Wide num = Wide{2} * b * lo - b + bias;   // > 0 here
    const Wide den = Wide{2} * a;
    const Wide k = (num + den - 1) / den;
    return k > last ? last + 1 : static_cast<std::int64_t>(k);
}

// Last k in [first, last] whose offset is at most hi; first - 1 if none.
std::int64_t lastAtMost(std::int64_t hi, std::int64_t first, std::int64_t last,
                        std::int64_t a, std::int64_t b, int bias)
{
    if (minorOffset(last, a, b, bias) <= hi) return last;
    if (a == 0 || hi < 0) return first - 1;
    // offset(k) <= hi  <=>  2ka + b - bias < 2b*(hi + 1)
    const Wide num = Wide{2} * b * (Wide{hi} + 1) - b + bias - 1;   // >= 0 here
    const Wide k = num / (Wide{2} * a);
    return k < first ? first - 1 : static_cast<std::int64_t>(k);
}

} // namespace

Canvas::Canvas(int width, int height, TColor initial, PixelLayout layout)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), layout_(layout),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), layout.PixelOf(initial)),
      pen_(layout.PixelOf(clBlack)), brush_(layout.PixelOf(0xFFFFFF))
{
    const std::size_t pieces = (static_cast<std::size_t>(width_) + kPieceWidth - 1) / kPieceWidth;
    drawn_.pieces.resize(pieces);
    changed_.pieces.resize(pieces);
    forgetDrawn();
    changed_.clear(height_);
    changedEverywhere();
}

void Canvas::SetLayout(const PixelLayout& layout)
{
    if (layout == layout_) return;
    clearedValid_ = false;
    for (std::uint32_t& pixel : pixels_)
        pixel = layout.PixelOf(layout_.ColorOf(pixel));
    pen_ = layout.PixelOf(layout_.ColorOf(pen_));
    brush_ = layout.PixelOf(layout_.ColorOf(brush_));
    layout_ = layout;
    changedEverywhere();
}

TColor Canvas::Pixel(int x, int y) const
{
    if (x < 0 || x >= width_ || y < 0 || y >= height_) throw std::out_of_range("pixel off the surface");
    return layout_.ColorOf(pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)]);
}

void Canvas::fillRow(int y, long long x1, long long x2, std::uint32_t colour)
{
    x1 = std::max<long long>(x1, 0);
    x2 = std::min<long long>(x2, width_ - 1);
    if (x1 > x2) return;
    std::uint32_t* row = pixels_.data() + static_cast<std::size_t>(y) * width_;
    std::fill(row + x1, row + x2 + 1, colour);
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x1 == x2 || y1 == y2) return;
    const Cleared r{x1, y1, x2, y2, pen_, brush_};
    drawRectangle(r, clearedValid_ && r == cleared_);
    // The lines drawn since the last rectangle changed pixels whether or not this one
    // covers them again.
    changed_.add(drawn_);
    forgetDrawn();
    cleared_ = r;
    clearedValid_ = true;
}

void Canvas::drawRectangle(const Cleared& r, bool onlyDrawnOver)
{
    const long long right = static_cast<long long>(r.x2) - 1;
    const long long bottom = static_cast<long long>(r.y2) - 1;
    const long long top = r.y1;
    const long long yFirst = std::max<long long>(top, 0);
    const long long yLast = std::min<long long>(bottom, height_ - 1);
    // Columns from..to of the rectangle's rows first..last.
    auto fill = [&](long long first, long long last, long long from, long long to) {
        for (long long y = std::max(first, yFirst); y <= std::min(last, yLast); ++y) {
            const int row = static_cast<int>(y);
            if (y == top || y == bottom) {
                fillRow(row, std::max<long long>(from, r.x1), std::min(to, right), r.pen);
                continue;
            }
            if (from <= r.x1 && r.x1 <= to) fillRow(row, r.x1, r.x1, r.pen);
            fillRow(row, std::max<long long>(from, static_cast<long long>(r.x1) + 1), std::min(to, right - 1), r.brush);
            if (from <= right && right <= to) fillRow(row, right, right, r.pen);
        }
    };
    if (!onlyDrawnOver) {
        fill(yFirst, yLast, r.x1, right);
        const long long xFirst = std::max<long long>(r.x1, 0), xLast = std::min<long long>(right, width_ - 1);
        if (xFirst <= xLast && yFirst <= yLast)
            changed_.mark(static_cast<int>(xFirst), static_cast<int>(xLast), static_cast<int>(yFirst),
                          static_cast<int>(yLast));
        return;
    }
    for (std::size_t i = 0; i < drawn_.pieces.size(); ++i) {
        const Piece& piece = drawn_.pieces[i];
        if (piece.firstRow > piece.lastRow) continue;
        const long long from = static_cast<long long>(i) * kPieceWidth, to = from + kPieceWidth - 1;
        if (from <= r.x1 || to >= right || to >= width_) {
            fill(piece.firstRow, piece.lastRow, from, to);
            continue;
        }
        // Inside the outline: the brush, but on the top and bottom rows.
        const long long first = std::max<long long>(piece.firstRow, yFirst);
        const long long last = std::min<long long>(piece.lastRow, yLast);
        std::uint32_t* at = pixels_.data() + first * width_ + from;
        for (long long y = first; y <= last; ++y, at += width_) {
            if (y == top || y == bottom)
                fillRow(static_cast<int>(y), from, to, r.pen);
            else
                std::fill_n(at, kPieceWidth, r.brush);
        }
    }
    for (std::size_t i = 0; i < drawn_.spanCount; ++i) {
        const Span& span = drawn_.spans[i];
        fill(span.y1, span.y2, span.x1, span.x2);
    }
}

void Canvas::Marks::mark(int x1, int x2, int y1, int y2)
{
    const int firstPiece = x1 >> kPieceShift, lastPiece = x2 >> kPieceShift;
    if (lastPiece - firstPiece > 1 && y2 - y1 < 2 && spanCount < kMostSpans) {
        spans[spanCount++] = {y1, y2, x1, x2};
        return;
    }
    for (int i = firstPiece; i <= lastPiece; ++i) {
        Piece& piece = pieces[static_cast<std::size_t>(i)];
        piece.firstRow = std::min(piece.firstRow, y1);
        piece.lastRow = std::max(piece.lastRow, y2);
    }
}

void Canvas::Marks::add(const Marks& other)
{
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        pieces[i].firstRow = std::min(pieces[i].firstRow, other.pieces[i].firstRow);
        pieces[i].lastRow = std::max(pieces[i].lastRow, other.pieces[i].lastRow);
    }
    for (std::size_t i = 0; i < other.spanCount; ++i) {
        const Span& span = other.spans[i];
        mark(span.x1, span.x2, span.y1, span.y2);
    }
}

void Canvas::Marks::clear(int height)
{
    std::fill(pieces.begin(), pieces.end(), Piece{height, -1});
    spanCount = 0;
}

void Canvas::markDrawn(int x1, int x2, int y1, int y2)
{
    // Not in changed_ as well: TakeChanges() adds the lines since the last rectangle, and
    // the rectangle that clears them adds them to changed_.
    drawn_.mark(x1, x2, y1, y2);
}

void Canvas::forgetDrawn()
{
    drawn_.clear(height_);
}

void Canvas::changedEverywhere()
{
    if (width_ > 0 && height_ > 0)
        changed_.mark(0, width_ - 1, 0, height_ - 1);
}

std::vector<CanvasArea> Canvas::TakeChanges()
{
    // And the lines since the last rectangle, which stay in drawn_ for the next one.
    changed_.add(drawn_);
    std::vector<CanvasArea> areas;
    const std::size_t pieces = changed_.pieces.size();
    for (std::size_t i = 0; i < pieces;) {
        const Piece piece = changed_.pieces[i];
        std::size_t next = i + 1;
        if (piece.firstRow <= piece.lastRow) {
            // Neighbours over the same rows make one area.
            while (next < pieces && changed_.pieces[next].firstRow == piece.firstRow &&
                   changed_.pieces[next].lastRow == piece.lastRow)
                ++next;
            areas.push_back({static_cast<int>(i) * kPieceWidth, piece.firstRow,
                             std::min(static_cast<int>(next) * kPieceWidth, width_), piece.lastRow + 1});
        }
        i = next;
    }
    for (std::size_t i = 0; i < changed_.spanCount; ++i) {
        const Span& span = changed_.spans[i];
        areas.push_back({span.x1, span.y1, span.x2 + 1, span.y2 + 1});
    }
    changed_.clear(height_);
    return areas;
}

void Canvas::MoveTo(int x, int y)
{
    penX_ = x;
    penY_ = y;
}

void Canvas::LineTo(int x, int y)
{
    const std::int64_t x0 = penX_, y0 = penY_;
    penX_ = x;
    penY_ = y;
    const std::int64_t dx = std::int64_t{x} - x0, dy = std::int64_t{y} - y0;
    if (dx == 0 && dy == 0) return;
    // Every pixel lies within the box of the two ends.
    if ((x0 < 0 && x < 0) || (y0 < 0 && y < 0) || (x0 >= width_ && x >= width_) ||
        (y0 >= height_ && y >= height_))
        return;

    // Name the axes major and minor; the walk below is the same for both orientations.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
    const std::int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
    const std::int64_t majorSize = xMajor ? width_ : height_;
    const std::int64_t minorSize = xMajor ? height_ : width_;
    const std::int64_t majorStep = dMajor > 0 ? 1 : -1;
    const std::int64_t minorStep = dMinor < 0 ? -1 : 1;
    const std::int64_t b = std::llabs(dMajor), a = std::llabs(dMinor);
    const int bias = dMinor < 0 ? 1 : 0;

    // Steps 0..b-1 are drawn. With both ends on the surface all of them are visible;
    // otherwise keep those whose major coordinate is on the surface ...
    std::int64_t first = 0, last = b - 1;
    const bool onSurface = x0 >= 0 && x0 < width_ && y0 >= 0 && y0 < height_ && x >= 0 &&
                           x < width_ && y >= 0 && y < height_;
    if (!onSurface) {
        if (majorStep > 0) {
            first = std::max(first, -major0);
            last = std::min(last, majorSize - 1 - major0);
        } else {
            first = std::max(first, major0 - (majorSize - 1));
            last = std::min(last, major0);
        }
        if (first > last) return;
        // ... and, the offset growing with k, whose minor coordinate is on it too.
        const std::int64_t lo = minorStep > 0 ? -minor0 : minor0 - (minorSize - 1);
        const std::int64_t hi = minorStep > 0 ? minorSize - 1 - minor0 : minor0;
        first = firstAtLeast(lo, first, last, a, b, bias);
        last = lastAtMost(hi, first, last, a, b, bias);
        if (first > last) return;
    }

    // The box of the visible steps' pixels is drawn over: for the plots' lines (a column,
    // a row, two neighbouring columns) it is nearly the pixels themselves.
    {
        const std::int64_t majorFirst = major0 + majorStep * first, majorLast = major0 + majorStep * last;
        const std::int64_t minorFirst = minor0 + minorStep * minorOffset(first, a, b, bias);
        const std::int64_t minorLast = minor0 + minorStep * minorOffset(last, a, b, bias);
        const std::int64_t xa = xMajor ? majorFirst : minorFirst, xb = xMajor ? majorLast : minorLast;
        const std::int64_t ya = xMajor ? minorFirst : majorFirst, yb = xMajor ? minorLast : majorLast;
        markDrawn(static_cast<int>(std::min(xa, xb)), static_cast<int>(std::max(xa, xb)),
                  static_cast<int>(std::min(ya, yb)), static_cast<int>(std::max(ya, yb)));
    }

    // Incremental walk over the visible steps: offset = (2ka + b - bias) div 2b, kept as
    // the offset and the remainder `rest` of that division.
    const std::int64_t twoB = 2 * b, twoA = 2 * a;
    std::int64_t rest = b - bias;   // at k = 0, where the offset is 0
    std::int64_t minor = minor0;
    if (first > 0) {
        if (a < kNarrow && b < kNarrow) {
            const std::int64_t start = 2 * first * a + b - bias;
            rest = start % twoB;
            minor += minorStep * (start / twoB);
        } else {
            const Wide start = Wide{2} * first * a + b - bias;
            rest = static_cast<std::int64_t>(start % twoB);
            minor += minorStep * static_cast<std::int64_t>(start / twoB);
        }
    }
    const std::int64_t major = major0 + majorStep * first;
    const std::int64_t rowStride = width_;
    // The pixel as an index that steps along each axis.
    std::int64_t at = xMajor ? minor * rowStride + major : major * rowStride + minor;
    const std::int64_t majorDelta = xMajor ? majorStep : majorStep * rowStride;
    const std::int64_t minorDelta = xMajor ? minorStep * rowStride : minorStep;
    const std::uint32_t colour = pen_;
    std::uint32_t* const pixels = pixels_.data();
    std::int64_t steps = last - first + 1;
    if (8 * twoA > twoB) {
        // Short runs: a step at a time.
        for (; steps > 0; --steps) {
            pixels[at] = colour;
            at += majorDelta;
            rest += twoA;
            if (rest >= twoB) {
                rest -= twoB;
                at += minorDelta;
            }
        }
        return;
    }
    // Runs of eight steps and more on one minor coordinate (a plot's steep trace, a grid
    // line): each run's length at once, then its pixels one after another.
    while (steps > 0) {
        const std::int64_t run = a == 0 ? steps : std::min(steps, (twoB - rest + twoA - 1) / twoA);
        for (std::int64_t i = 0; i < run; ++i, at += majorDelta)
            pixels[at] = colour;
        steps -= run;
        rest += run * twoA;
        if (rest >= twoB) {
            rest -= twoB;
            at += minorDelta;
        }
    }
}

} // namespace quavera
