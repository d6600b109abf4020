#pragma once
// Where a second window opens beside a first one on a screen, so that the first stays in
// view: pixel arithmetic on frame rectangles (the window system's frames included).

namespace quavera::meter {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }    // one past the last column
    int bottom() const { return y + height; }  // one past the last row
    bool operator==(const Box&) const = default;
};

struct Extent {
    int width = 0, height = 0;
};

// The frame for a window that would be `preferred` and can be no smaller than `minimum`,
// `gap` pixels away from `other`, within `screen` (its part free of panels):
// - at its preferred size in the first of the strips beside other that holds it: to the
//   right, to the left, below, above; lined up with other's top (or left) as far as the
//   screen lets;
// - else as large as fits, no smaller than minimum, in the strip that holds the largest;
// - else at its preferred size (as far as the screen holds it, never under minimum) in the
//   corner of the screen where it covers the least of other.
Box placeBeside(Box screen, Box other, Extent preferred, Extent minimum, int gap);

// The frame moved the least (and made smaller where it must, never under minimum) so that
// it lies on screen: for a window grown where it stands (a panel shown beside its plot), or
// a size kept from a larger screen. Where even minimum is larger than the screen, its top
// left corner is kept on it, so that its title and menus stay in reach.
Box keptOnScreen(Box screen, Box frame, Extent minimum);

// The pixels a and b share.
long long overlapArea(Box a, Box b);

} // namespace quavera::meter
