#include "display/meter/TraceStroke.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quavera::meter {

namespace {

// x * a / 255 for each of the four bytes of x, rounded: a premultiplied colour scaled.
constexpr std::uint32_t byteMul(std::uint32_t x, std::uint32_t a)
{
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

// From x towards an opaque colour by a / 255 in each byte: an opaque source over at that
// coverage, with two multiplications a pair of bytes.
constexpr std::uint32_t towards(std::uint32_t x, std::uint32_t colour, std::uint32_t a)
{
    const std::uint32_t share = a + (a >> 7); // 0..256
    const std::uint32_t rest = 256 - share;
    const std::uint32_t rb = (((x & 0xff00ffu) * rest + (colour & 0xff00ffu) * share) >> 8) & 0xff00ffu;
    const std::uint32_t ag = (((x >> 8) & 0xff00ffu) * rest + ((colour >> 8) & 0xff00ffu) * share) & 0xff00ff00u;
    return rb | ag;
}

// 26.6 fixed point: whole pixels in the upper bits, 64ths below.
int fixed(double at)
{
    return static_cast<int>(at * 64);
}

class Stroker {
public:
    Stroker(PixelRows picture, std::uint32_t colour, Box clip)
        : picture_(picture), colour_(colour), opaque_((colour >> 24) == 0xff)
    {
        // The pixels written: the clip within the picture.
        left_ = std::max(clip.x, 0);
        top_ = std::max(clip.y, 0);
        right_ = std::min(clip.right(), picture.width);
        bottom_ = std::min(clip.bottom(), picture.height);
        // Segments are cut a pixel or so outside it, so that the fixed point never overflows
        // and a stroke's edge pixels still take their share.
        xmin_ = clip.x - 1.0;
        xmax_ = clip.right() + 1.0;
        ymin_ = clip.y - 1.0;
        ymax_ = clip.bottom() + 1.0;
    }

    enum Caps { NoCaps = 0, CapBegin = 1, CapEnd = 2 };

    void segment(double x1, double y1, double x2, double y2, int caps)
    {
        if (left_ >= right_ || top_ >= bottom_ || !cut(x1, y1, x2, y2))
            return;
        draw(x1, y1, x2, y2, caps);
    }

private:
    void draw(double x1, double y1, double x2, double y2, int caps)
    {
        int fx1 = fixed(x1), fy1 = fixed(y1), fx2 = fixed(x2), fy2 = fixed(y2);
        const int dx = fx2 - fx1, dy = fy2 - fy1;
        if (std::abs(dx) < std::abs(dy)) {
            // Steep: a row at a time, split between the two columns the centre crosses.
            if (fy1 > fy2) {
                std::swap(fx1, fx2);
                std::swap(fy1, fy2);
                caps = swapped(caps);
            }
            const int step = divided(fx2 - fx1, fy2 - fy1);
            // Its columns well inside the clip, the rows outside it are left out whole and
            // no pixel needs a test of its own.
            const bool inside = std::min(x1, x2) >= left_ + 2 && std::max(x1, x2) < right_ - 3;
            run(fy1, fy2, fx1, step, caps, Pairs{*this, 1, picture_.stride, top_, bottom_, inside});
        } else {
            if (dx == 0)
                return;
            if (fx1 > fx2) {
                std::swap(fx1, fx2);
                std::swap(fy1, fy2);
                caps = swapped(caps);
            }
            const int step = divided(fy2 - fy1, fx2 - fx1);
            const bool inside = std::min(y1, y2) >= top_ + 2 && std::max(y1, y2) < bottom_ - 3;
            run(fx1, fx2, fy1, step, caps, Pairs{*this, picture_.stride, 1, left_, right_, inside});
        }
    }

    // The two pixels of each step: `next` apart across the long axis, the steps `along`
    // apart; steep segments are rows (pixels side by side), shallow ones columns. The steps
    // drawn lie from `first` to `end`; `inside`: both pixels of each lie in the clip.
    struct Pairs {
        Stroker& stroker;
        int next;
        int along;
        int first;
        int end;
        bool inside;

        std::uint32_t* at(int step, int across) const
        {
            return stroker.picture_.pixels + (next == 1 ? static_cast<std::ptrdiff_t>(step) * along + across
                                                        : static_cast<std::ptrdiff_t>(across) * next + step);
        }
        void operator()(int step, int across, int firstCoverage, int secondCoverage) const
        {
            const bool rows = next == 1;
            stroker.blendClipped(rows ? across : step, rows ? step : across, firstCoverage);
            stroker.blendClipped(rows ? across + 1 : step, rows ? step : across + 1, secondCoverage);
        }
        // The whole steps from `from` to `to`, the short axis at `across` (16.16) moving
        // `step`; returns where it ends. Opaque and inside: two pixels moved towards the
        // colour, the one by what the other is not.
        int whole(int from, int to, int across, int step) const
        {
            if (to <= from)
                return across;
            const int ends = across + step * (to - from);
            if (!inside || !stroker.opaque_) {
                for (int s = from; s < to; ++s, across += step) {
                    const int fraction = (across >> 8) & 0xff;
                    (*this)(s, across >> 16, 255 - fraction, fraction);
                }
                return ends;
            }
            const int start = std::max(from, first), stop = std::min(to, end);
            across += step * std::max(0, start - from);
            const std::uint32_t crb = stroker.colour_ & 0xff00ffu, cag = (stroker.colour_ >> 8) & 0xff00ffu;
            for (int s = start; s < stop; ++s, across += step) {
                const std::uint32_t fraction = static_cast<std::uint32_t>(across >> 8) & 0xffu;
                const std::uint32_t second = fraction + (fraction >> 7);  // 0..256
                const std::uint32_t firstShare = 256 - second;
                std::uint32_t* pixel = at(s, across >> 16);
                const std::uint32_t a = pixel[0], b = pixel[next];
                pixel[0] = ((((a & 0xff00ffu) * second + crb * firstShare) >> 8) & 0xff00ffu) |
                           ((((a >> 8) & 0xff00ffu) * second + cag * firstShare) & 0xff00ff00u);
                pixel[next] = ((((b & 0xff00ffu) * firstShare + crb * second) >> 8) & 0xff00ffu) |
                              ((((b >> 8) & 0xff00ffu) * firstShare + cag * second) & 0xff00ff00u);
            }
            return ends;
        }
    };

    static int swapped(int caps) { return ((caps & CapBegin) ? CapEnd : 0) | ((caps & CapEnd) ? CapBegin : 0); }
    // a / b in 16.16 fixed point.
    static int divided(int a, int b) { return static_cast<int>((static_cast<long long>(a) << 16) / b); }

    // From `from` to `to` along the long axis (26.6), the short axis starting at `across`
    // (26.6) and moving `step` (16.16) a pixel; plot(along, across, first, second) for each
    // step, the coverages of the pixel at across and of the one after it.
    template <typename Plot>
    static void run(int from, int to, int across, int step, int caps, Plot plot)
    {
        // The short axis in 16.16, half a pixel back so that its whole part is the first of
        // the two pixels the centre lies across, moved to the centre of the first pixel along.
        int at = (across - 32) * (1 << 10);
        at -= (((from & 63) - 32) * step) >> 6;
        if (caps & CapBegin) {
            from -= 32;
            at -= step >> 1;
        }
        if (caps & CapEnd)
            to += 32;
        int along = from >> 6;
        const int last = to >> 6;
        int startShare, endShare;
        if (along == last) {
            startShare = to - from;
            endShare = 0;
        } else {
            startShare = 64 - (from & 63);
            endShare = to & 63;
        }
        const auto pair = [&](int share) {
            const int fraction = (at >> 8) & 0xff;
            plot(along, at >> 16, (255 - fraction) * share >> 6, fraction * share >> 6);
        };
        pair(startShare);
        at += step;
        ++along;
        at = plot.whole(along, last, at, step);
        along = std::max(along, last);
        if (endShare)
            pair(endShare);
    }

    // The segment within the margins around the clip; false when none of it is.
    bool cut(double& x1, double& y1, double& x2, double& y2) const
    {
        if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)))
            return false;
        if (x1 < xmin_) {
            if (x2 <= xmin_)
                return false;
            y1 += (y2 - y1) / (x2 - x1) * (xmin_ - x1);
            x1 = xmin_;
        } else if (x1 > xmax_) {
            if (x2 >= xmax_)
                return false;
            y1 += (y2 - y1) / (x2 - x1) * (xmax_ - x1);
            x1 = xmax_;
        }
        if (x2 < xmin_) {
            y2 += (y2 - y1) / (x2 - x1) * (xmin_ - x2);
            x2 = xmin_;
        } else if (x2 > xmax_) {
            y2 += (y2 - y1) / (x2 - x1) * (xmax_ - x2);
            x2 = xmax_;
        }
        if (y1 < ymin_) {
            if (y2 <= ymin_)
                return false;
            x1 += (x2 - x1) / (y2 - y1) * (ymin_ - y1);
            y1 = ymin_;
        } else if (y1 > ymax_) {
            if (y2 >= ymax_)
                return false;
            x1 += (x2 - x1) / (y2 - y1) * (ymax_ - y1);
            y1 = ymax_;
        }
        if (y2 < ymin_) {
            x2 += (x2 - x1) / (y2 - y1) * (ymin_ - y2);
            y2 = ymin_;
        } else if (y2 > ymax_) {
            x2 += (x2 - x1) / (y2 - y1) * (ymax_ - y2);
            y2 = ymax_;
        }
        return true;
    }

    void blendClipped(int x, int y, int coverage)
    {
        if (x >= left_ && x < right_ && y >= top_ && y < bottom_)
            blend(picture_.pixels[static_cast<std::ptrdiff_t>(y) * picture_.stride + x], coverage);
    }

    // The colour at `coverage` of 255 over the pixel, premultiplied source over.
    void blend(std::uint32_t& pixel, int coverage) const
    {
        if (opaque_) {
            pixel = towards(pixel, colour_, static_cast<std::uint32_t>(coverage));
            return;
        }
        const std::uint32_t source = coverage >= 255 ? colour_ : byteMul(colour_, static_cast<std::uint32_t>(coverage));
        pixel = source + byteMul(pixel, 255 - (source >> 24));
    }

    PixelRows picture_;
    std::uint32_t colour_;
    bool opaque_;
    int left_, top_, right_, bottom_;
    double xmin_, xmax_, ymin_, ymax_;
};

} // namespace

void strokePolyline(PixelRows picture, std::span<const TracePoint> points, std::uint32_t colour, Box clip)
{
    if (points.size() < 2 || !picture.pixels)
        return;
    Stroker stroker(picture, colour, clip);
    for (std::size_t i = 1; i < points.size(); ++i) {
        int caps = i == 1 ? Stroker::CapBegin : Stroker::NoCaps;
        if (i + 1 == points.size())
            caps |= Stroker::CapEnd;
        stroker.segment(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, caps);
    }
}

StrokeCover::StrokeCover(Box clip, int bandWidth) : clip_(clip), bandWidth_(std::max(1, bandWidth))
{
    const int bands = clip.width > 0 && clip.height > 0 ? (clip.width + bandWidth_ - 1) / bandWidth_ : 0;
    top_.assign(static_cast<std::size_t>(bands), clip.bottom());
    bottom_.assign(static_cast<std::size_t>(bands), clip.y);
}

void StrokeCover::add(std::span<const TracePoint> points)
{
    // Held near the clip, so that no cast overflows: the stroke cuts whatever lies beyond.
    const auto held = [](double at, int from, int to) { return std::clamp(at, from - 4.0, to + 4.0); };
    const int bands = static_cast<int>(top_.size());
    for (std::size_t i = 1; i < points.size(); ++i) {
        const TracePoint& a = points[i - 1];
        const TracePoint& b = points[i];
        if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)))
            continue;
        // A segment's pixels lie within a pixel and a half of its ends (the caps, the
        // antialiasing's second pixel): two either way is room enough.
        const int x0 = static_cast<int>(std::floor(held(std::min(a.x, b.x), clip_.x, clip_.right()))) - 2;
        const int x1 = static_cast<int>(std::floor(held(std::max(a.x, b.x), clip_.x, clip_.right()))) + 2;
        const int y0 = std::max(clip_.y, static_cast<int>(std::floor(held(std::min(a.y, b.y), clip_.y, clip_.bottom()))) - 2);
        const int y1 = std::min(clip_.bottom(), static_cast<int>(std::floor(held(std::max(a.y, b.y), clip_.y, clip_.bottom()))) + 3);
        if (x1 < clip_.x || x0 >= clip_.right() || y1 <= y0)
            continue;
        const int first = std::max(0, (x0 - clip_.x) / bandWidth_);
        const int last = std::min(bands - 1, (x1 - clip_.x) / bandWidth_);
        for (int band = first; band <= last; ++band) {
            top_[std::size_t(band)] = std::min(top_[std::size_t(band)], y0);
            bottom_[std::size_t(band)] = std::max(bottom_[std::size_t(band)], y1);
        }
    }
}

void StrokeCover::add(const StrokeCover& other)
{
    if (other.top_.size() != top_.size())
        return;
    for (std::size_t band = 0; band < top_.size(); ++band) {
        top_[band] = std::min(top_[band], other.top_[band]);
        bottom_[band] = std::max(bottom_[band], other.bottom_[band]);
    }
}

std::vector<Box> StrokeCover::boxes() const
{
    std::vector<Box> boxes;
    for (std::size_t band = 0; band < top_.size(); ++band) {
        if (top_[band] >= bottom_[band])
            continue;
        const int x = clip_.x + static_cast<int>(band) * bandWidth_;
        boxes.push_back({x, top_[band], std::min(bandWidth_, clip_.right() - x), bottom_[band] - top_[band]});
    }
    return boxes;
}

} // namespace quavera::meter
