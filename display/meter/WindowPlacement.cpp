#include "display/meter/WindowPlacement.h"

#include <algorithm>

namespace quavera::meter {

namespace {

// start within [low, high - size], or low when it cannot fit.
int within(int start, int low, int high, int size)
{
    return std::max(low, std::min(start, high - size));
}

} // namespace

long long overlapArea(Box a, Box b)
{
    const long long width = std::max(0, std::min(a.right(), b.right()) - std::max(a.x, b.x));
    const long long height = std::max(0, std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y));
    return width * height;
}

Box keptOnScreen(Box screen, Box frame, Extent minimum)
{
    const int width = std::max(minimum.width, std::min(frame.width, screen.width));
    const int height = std::max(minimum.height, std::min(frame.height, screen.height));
    return {within(frame.x, screen.x, screen.right(), width), within(frame.y, screen.y, screen.bottom(), height), width,
            height};
}

Box placeBeside(Box screen, Box other, Extent preferred, Extent minimum, int gap)
{
    // The strips beside other, each as wide and tall as the screen leaves them.
    const Box strips[] = {
        {other.right() + gap, screen.y, screen.right() - (other.right() + gap), screen.height},
        {screen.x, screen.y, other.x - gap - screen.x, screen.height},
        {screen.x, other.bottom() + gap, screen.width, screen.bottom() - (other.bottom() + gap)},
        {screen.x, screen.y, screen.width, other.y - gap - screen.y},
    };
    const auto placedIn = [&](const Box& strip, int width, int height, bool beside) {
        // Beside other: lined up with its top, else with its left; on the near side.
        const bool left = &strip == &strips[1];
        const bool above = &strip == &strips[3];
        const int x = beside ? (left ? strip.right() - width : strip.x) : within(other.x, strip.x, strip.right(), width);
        const int y = beside ? within(other.y, strip.y, strip.bottom(), height) : (above ? strip.bottom() - height : strip.y);
        return Box{x, y, width, height};
    };
    for (int side = 0; side < 4; ++side) {
        const Box& strip = strips[side];
        if (strip.width >= preferred.width && strip.height >= preferred.height)
            return placedIn(strip, preferred.width, preferred.height, side < 2);
    }
    long long largest = -1;
    Box best{};
    for (int side = 0; side < 4; ++side) {
        const Box& strip = strips[side];
        if (strip.width < minimum.width || strip.height < minimum.height)
            continue;
        const int width = std::min(preferred.width, strip.width);
        const int height = std::min(preferred.height, strip.height);
        if (static_cast<long long>(width) * height > largest) {
            largest = static_cast<long long>(width) * height;
            best = placedIn(strip, width, height, side < 2);
        }
    }
    if (largest >= 0)
        return best;
    // Nowhere beside it: as large as it would be (as far as the screen holds), in the corner
    // of the screen that covers the least of it.
    const int width = std::max(minimum.width, std::min(preferred.width, screen.width));
    const int height = std::max(minimum.height, std::min(preferred.height, screen.height));
    const Box corners[] = {
        {screen.right() - width, screen.y, width, height},
        {screen.x, screen.y, width, height},
        {screen.right() - width, screen.bottom() - height, width, height},
        {screen.x, screen.bottom() - height, width, height},
    };
    best = corners[0];
    for (const Box& corner : corners)
        if (overlapArea(corner, other) < overlapArea(best, other))
            best = corner;
    return best;
}

} // namespace quavera::meter
