// The measuring window's place beside the main window, on the screens it meets: the main
// window (334 x 440 with its frame) centred, the measuring window 790 x 570 at its preferred
// size and 450 x 560 at its least.

#include "display/meter/WindowPlacement.h"

#include <gtest/gtest.h>

#include <string>

namespace quavera::meter {
namespace {

struct PlacementCase {
    std::string name;
    Box screen;
    Box main;
    Box expected;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, BesideTheMainWindowWhereItFits)
{
    const PlacementCase& c = GetParam();
    const Box placed = placeBeside(c.screen, c.main, {790, 570}, {450, 560}, 8);
    EXPECT_EQ(placed, c.expected) << placed.x << ',' << placed.y << ' ' << placed.width << 'x' << placed.height;
    EXPECT_GE(placed.x, c.screen.x);
    EXPECT_GE(placed.y, c.screen.y);
    EXPECT_LE(placed.right(), c.screen.right());
    EXPECT_LE(placed.bottom(), c.screen.bottom());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Placement,
    ::testing::Values(
        // Room to the right for the whole window.
        PlacementCase{"Wide2560x1440", {0, 0, 2560, 1440}, {1113, 500, 334, 440}, {1455, 500, 790, 570}},
        // 785 px to the right: as wide as that.
        PlacementCase{"Full1920x1080", {0, 0, 1920, 1080}, {793, 320, 334, 440}, {1135, 320, 785, 570}},
        // 465 px either side, 284 above and below: to the right, narrowed.
        PlacementCase{"Screen1280x1024", {0, 0, 1280, 1024}, {473, 292, 334, 440}, {815, 292, 465, 570}},
        // 508 px either side; lined up with the main window's top, which leaves it room.
        PlacementCase{"Screen1366x768", {0, 0, 1366, 768}, {516, 164, 334, 440}, {858, 164, 508, 570}},
        // A panel on top: the free part starts lower, and the window's bottom stays on it.
        PlacementCase{"PanelOnTop1366x768", {0, 27, 1366, 741}, {516, 177, 334, 440}, {858, 177, 508, 570}},
        // The main window moved to the right edge: to its left, at its preferred size.
        PlacementCase{"MainAtTheRight", {0, 0, 1920, 1080}, {1500, 100, 334, 440}, {702, 100, 790, 570}},
        // Too wide beside it on a tall screen: below, lined up with its left as far as the
        // screen lets.
        PlacementCase{"BelowOnANarrowTallScreen", {0, 0, 1000, 1200}, {333, 50, 334, 440}, {210, 498, 790, 570}},
        // Nowhere beside it: in the corner that covers least of it, the bottom right here.
        PlacementCase{"NowhereBeside1000x600", {0, 0, 1000, 600}, {300, 20, 334, 440}, {210, 30, 790, 570}}),
    [](const auto& info) { return info.param.name; });

// On the two screens narrower than the window's preferred width beside the main window,
// nothing of the main window is covered.
TEST(Placement, CoversNothingOfTheMainWindowOnSmallScreens)
{
    const Box screens[] = {{0, 0, 1280, 1024}, {0, 0, 1366, 768}};
    for (const Box& screen : screens) {
        const Box main{screen.x + (screen.width - 334) / 2, screen.y + (screen.height - 440) / 2, 334, 440};
        const Box placed = placeBeside(screen, main, {790, 570}, {450, 560}, 8);
        EXPECT_EQ(overlapArea(placed, main), 0) << screen.width << 'x' << screen.height;
        EXPECT_GE(placed.x - main.right(), 8);
    }
    EXPECT_EQ(overlapArea({0, 0, 10, 10}, {5, 5, 10, 10}), 25);
    EXPECT_EQ(overlapArea({0, 0, 10, 10}, {10, 0, 10, 10}), 0);
}

// A window grown where it stands, or a size kept from a larger screen, on a 1280 x 1024
// screen whose free part starts under a 24 px panel: moved the least, shrunk only where the
// screen is smaller, never under its least size (741 x 560 here).
TEST(Placement, KeptOnScreen)
{
    const Box screen{0, 24, 1280, 1000};
    const Extent minimum{741, 560};
    const struct {
        const char* name;
        Box frame;
        Box expected;
    } cases[] = {
        {"wholly on it", {100, 100, 800, 600}, {100, 100, 800, 600}},
        {"touching the right and bottom edges", {480, 424, 800, 600}, {480, 424, 800, 600}},
        {"grown past the right edge: moved left", {815, 292, 741, 570}, {539, 292, 741, 570}},
        {"past the bottom: moved up", {100, 800, 800, 600}, {100, 424, 800, 600}},
        {"above the panel: moved down", {100, 0, 800, 600}, {100, 24, 800, 600}},
        {"off the left: moved right", {-300, 100, 800, 600}, {0, 100, 800, 600}},
        {"kept from a larger screen: as large as this one", {40, 30, 1564, 1534}, {0, 24, 1280, 1000}},
        {"wider only: its height kept", {200, 100, 1600, 600}, {0, 100, 1280, 600}},
    };
    for (const auto& c : cases) {
        const Box kept = keptOnScreen(screen, c.frame, minimum);
        EXPECT_EQ(kept, c.expected) << c.name << ": " << kept.x << ',' << kept.y << ' ' << kept.width << 'x' << kept.height;
    }
    // A screen smaller than its least size: the least size, its top left corner on the screen.
    EXPECT_EQ(keptOnScreen({0, 0, 640, 480}, {300, 200, 800, 600}, minimum), (Box{0, 0, 741, 560}));
}

} // namespace
} // namespace quavera::meter
