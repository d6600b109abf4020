// The scrolling picture on a real X server: after every show the window holds the ring from
// its top row on, whatever rows came in between and however often the ring went round; only
// the rows said to be written are taken from the program's ring (a row changed in memory and
// not said stays as it was on screen), what another client paints over the window goes at the next show, and
// the crosshair whitens its row and column on its dashes and leaves them at the next show.
// Runs on a private Xvfb (private-x.sh), at scale 1 and 2.
#include "platform/backend/ScrollingPicture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

namespace quavera::test {
namespace {

constexpr int kWidth = 120; // device pixels
constexpr int kHeight = 90;

struct Freed {
    void operator()(void* p) const { std::free(p); }
};


class ScrollingPictureOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        ASSERT_NE(x11, nullptr) << "runs on an X server (private-x.sh)";
        connection_ = x11->connection();
        form_.setFixedSize(300, 200);
        form_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
        ratio_ = int(form_.devicePixelRatioF());
        // A child window of the form's that Qt never paints.
        window_ = new QWindow(form_.windowHandle());
        window_->setGeometry(10, 10, kWidth / ratio_, kHeight / ratio_);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        presenter_ = MakeScrollingPicture(*window_);
        ASSERT_NE(presenter_, nullptr) << "a 24-bit screen";
        ring_ = QImage(kWidth, kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y)
            fillRow(y);
    }

    // A row of its own colours: no two rows alike, nor two pixels of a row.
    void fillRow(int y)
    {
        auto* row = reinterpret_cast<std::uint32_t*>(ring_.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = 0xFF000000u | (random_() & 0xFFFFFFu);
    }

    // The window's pixels as the X server holds them, 0xRRGGBB, row after row.
    std::vector<std::uint32_t> shown()
    {
        xcb_flush(connection_);
        std::unique_ptr<xcb_get_image_reply_t, Freed> reply(xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window_->winId()), 0, 0, kWidth, kHeight,
                          ~0u),
            nullptr));
        if (!reply || xcb_get_image_data_length(reply.get()) != kWidth * kHeight * 4)
            return {};
        const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply.get()));
        std::vector<std::uint32_t> pixels(data, data + kWidth * kHeight);
        for (std::uint32_t& p : pixels)
            p &= 0xFFFFFFu;
        return pixels;
    }

    // The ring from `top` on, as the window should show it.
    std::vector<std::uint32_t> expected(const QImage& ring, int top) const
    {
        std::vector<std::uint32_t> pixels;
        for (int r = 0; r < kHeight; ++r) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(ring.constScanLine((top + r) % kHeight));
            for (int x = 0; x < kWidth; ++x)
                pixels.push_back(row[x] & 0xFFFFFFu);
        }
        return pixels;
    }

    void paintOver(std::uint32_t colour)
    {
        const xcb_gcontext_t gc = xcb_generate_id(connection_);
        const auto window = xcb_window_t(window_->winId());
        xcb_create_gc(connection_, gc, window, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t square{5, 5, 40, 40};
        xcb_poly_fill_rectangle(connection_, window, gc, 1, &square);
        xcb_free_gc(connection_, gc);
    }

    xcb_connection_t* connection_ = nullptr;
    QWidget form_;
    QWindow* window_ = nullptr; // the form's window deletes it
    int ratio_ = 1;
    std::unique_ptr<ScrollingPicture> presenter_;
    QImage ring_;
    std::mt19937 random_{27};
};

TEST_F(ScrollingPictureOnX, ShowsTheRingFromItsTopAsRowsComeInAndGoRound)
{
    int top = 0;
    presenter_->show(ring_, top, kHeight, std::nullopt);
    ASSERT_EQ(shown(), expected(ring_, top));
    // New rows come in above the top, a few at a time and more than once round the ring,
    // as a spectrogram's frames do; a show with none new moves nothing.
    for (const int rows : {1, 1, 3, 0, 7, 40, 1, 55, 2, 89, 1}) {
        for (int i = 0; i < rows; ++i) {
            top = (top + kHeight - 1) % kHeight;
            fillRow(top);
        }
        presenter_->show(ring_, top, rows, std::nullopt);
        ASSERT_EQ(shown(), expected(ring_, top)) << rows << " new rows, top " << top;
    }
}

TEST_F(ScrollingPictureOnX, SendsOnlyTheRowsWritten)
{
    // Shown, and once more with nothing new (a presenter may keep more than one copy, each
    // written whole at its first show).
    presenter_->show(ring_, 0, kHeight, std::nullopt);
    presenter_->show(ring_, 0, 0, std::nullopt);
    const QImage before = ring_.copy();
    // Row 50 changes in memory without being said to; one new row comes in, then another.
    fillRow(50);
    const int top = kHeight - 1;
    fillRow(top);
    presenter_->show(ring_, top, 1, std::nullopt);
    QImage seen = ring_.copy();
    std::memcpy(seen.scanLine(50), before.constScanLine(50), std::size_t(kWidth) * 4);
    EXPECT_EQ(shown(), expected(seen, top)) << "row 50 was sent though not written";
    fillRow(top - 1);
    presenter_->show(ring_, top - 1, 1, std::nullopt);
    std::memcpy(seen.scanLine(top - 1), ring_.constScanLine(top - 1), std::size_t(kWidth) * 4);
    EXPECT_EQ(shown(), expected(seen, top - 1)) << "row 50 was sent though not written";
    // Said to be written (all of them), it shows.
    presenter_->show(ring_, top, kHeight, std::nullopt);
    EXPECT_EQ(shown(), expected(ring_, top));
}

TEST_F(ScrollingPictureOnX, AnotherClientsPaintingGoesAtTheNextShow)
{
    presenter_->show(ring_, 10, kHeight, std::nullopt);
    paintOver(0xFF00FFu);
    ASSERT_NE(shown(), expected(ring_, 10));
    presenter_->show(ring_, 10, 0, std::nullopt);
    EXPECT_EQ(shown(), expected(ring_, 10));
}

TEST_F(ScrollingPictureOnX, CrosshairWhitensItsDashesAndGoesAtTheNextShow)
{
    // A black picture: white at 170 of 255 over it is 170 in each channel.
    ring_.fill(0xFF000000u);
    const QPoint cross(30, 20);
    presenter_->show(ring_, 5, kHeight, cross);
    const std::vector<std::uint32_t> pixels = shown();
    ASSERT_EQ(pixels.size(), std::size_t(kWidth * kHeight));
    const auto at = [&](int x, int y) { return pixels[std::size_t(y * kWidth + x)]; };
    // Dashes of 4 pixels on and 2 off from the left edge and the top.
    for (const auto& [x, y, colour] : std::vector<std::tuple<int, int, std::uint32_t>>{
             {0, 20, 0xAAAAAA}, {3, 20, 0xAAAAAA}, {4, 20, 0x000000}, {5, 20, 0x000000}, {6, 20, 0xAAAAAA},
             {30, 0, 0xAAAAAA}, {30, 4, 0x000000}, {30, 12, 0xAAAAAA}, {30, 87, 0xAAAAAA}, {30, 89, 0x000000}, {31, 21, 0x000000},
             {29, 19, 0x000000}, {100, 50, 0x000000}})
        EXPECT_EQ(at(x, y), colour) << x << ", " << y;
    presenter_->show(ring_, 5, 0, std::nullopt);
    EXPECT_EQ(shown(), expected(ring_, 5));
}

TEST_F(ScrollingPictureOnX, ANewSizeTakesTheWholeRing)
{
    presenter_->show(ring_, 0, kHeight, std::nullopt);
    // Smaller, its rows all new, though none is said to be written.
    ring_ = QImage(kWidth, kHeight, QImage::Format_RGB32);
    ring_.fill(0xFF123456u);
    QImage smaller = ring_.copy(0, 0, kWidth, kHeight / 2);
    presenter_->show(smaller, 0, 0, std::nullopt);
    const std::vector<std::uint32_t> pixels = shown();
    ASSERT_EQ(pixels.size(), std::size_t(kWidth * kHeight));
    EXPECT_EQ(pixels[std::size_t(10 * kWidth + 10)], 0x123456u);
    EXPECT_EQ(pixels[std::size_t((kHeight / 2 - 1) * kWidth + kWidth - 1)], 0x123456u);
}

} // namespace
} // namespace quavera::test
