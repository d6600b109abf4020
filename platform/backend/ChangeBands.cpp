/*
 * Sorts the changed areas into fixed columns of 32 pixels, keeping one bounding rectangle for
 * each, then drops the untouched columns and merges neighbours from left to right in place. The
 * result stays in the member vector, so its memory is reused from call to call.
 */
#include "platform/backend/ChangeBands.h"

#include <algorithm>
#include <cstdint>

namespace quavera {

namespace {

constexpr int kBandWidth = 32;

} // namespace

const std::vector<QRect>& ChangeBands::Of(int width, std::initializer_list<const std::vector<CanvasArea>*> changes)
{
    bands_.assign(std::size_t((width + kBandWidth - 1) / kBandWidth), QRect());
    for (const std::vector<CanvasArea>* list : changes)
        for (const CanvasArea& a : *list)
            for (int b = a.x1 / kBandWidth; b * kBandWidth < a.x2 && b < int(bands_.size()); ++b) {
                const int from = std::max(a.x1, b * kBandWidth), to = std::min(a.x2, (b + 1) * kBandWidth);
                bands_[std::size_t(b)] |= QRect(from, a.y1, to - from, a.y2 - a.y1);
            }
    std::erase_if(bands_, [](const QRect& r) { return r.isEmpty(); });
    // Neighbours whose bounds waste little become one: fewer requests for a trace's
    // stretches over the same rows.
    auto area = [](const QRect& r) { return std::int64_t{r.width()} * r.height(); };
    std::size_t kept = 0;
    for (std::size_t i = 1; i < bands_.size(); ++i) {
        QRect& last = bands_[kept];
        const QRect joined = last | bands_[i];
        // QRect's right() is the last column itself, hence the + 1 for touching bands. The joined
        // bounds may exceed the two areas by a quarter: 32 columns over rows 0 to 9 and the next
        // 32 over rows 2 to 11 give 4 * 768 = 3072 against 5 * 640 = 3200, so they merge.
        if (bands_[i].left() == last.right() + 1 && 4 * area(joined) <= 5 * (area(last) + area(bands_[i])))
            last = joined;
        else
            bands_[++kept] = bands_[i];
    }
    if (!bands_.empty())
        bands_.resize(kept + 1);
    return bands_;
}

} // namespace quavera
