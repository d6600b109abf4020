// The plot surface on a real X server through its shared images: after every picture the
// window shows the canvas exactly, whichever image the picture went through and whatever
// the pictures before changed; and a picture puts only what changed since the last one,
// besides what Qt or the window system painted over meanwhile. Runs on a private Xvfb
// (private-x.sh).
#include "platform/backend/XcbSurfacePresenter.h"
#include "platform/standin/vcl/Form.h"
#include "platform/standin/vcl/PaintBox.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace quavera::test {
namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 160;

// The shared images, with every picture presented as it comes.
class EveryPicture : public SurfacePresenter {
public:
    explicit EveryPicture(std::unique_ptr<XcbSurfacePresenter> inner) : inner_(std::move(inner)) {}
    PixelLayout Layout() const override { return inner_->Layout(); }
    std::chrono::nanoseconds RefreshInterval(const QWidget&) const override { return {}; }
    bool Present(const QRegion& area) override { return inner_->Present(area); }
    bool PresentChanges(const QRegion& area, const std::vector<CanvasArea>& changed) override
    {
        return inner_->PresentChanges(area, changed);
    }
    void Uncovered(const QRegion& area) override { inner_->Uncovered(area); }
    void Paint(QPaintEvent& event) override { inner_->Paint(event); }

private:
    std::unique_ptr<XcbSurfacePresenter> inner_;
};

struct Freed {
    void operator()(void* p) const { std::free(p); }
};

class SharedImagePresent : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        ASSERT_NE(x11, nullptr) << "runs on an X server (private-x.sh)";
        connection_ = x11->connection();
        auto* central = new QWidget(&form_);
        form_.setCentralWidget(central);
        form_.setFixedSize(300, 200);
        auto* beneath = new QLabel(central); // what Qt's repaints show under the surface
        beneath->setGeometry(10, 10, kWidth, kHeight);
        beneath->setStyleSheet(QStringLiteral("background: #00ff00"));
        surface_ = new TPaintBox(central);
        surface_->setGeometry(10, 10, kWidth, kHeight);
        surface_->SetCanvasSize(kWidth, kHeight);
        form_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
        auto presenter = XcbSurfacePresenter::Create(*surface_);
        ASSERT_NE(presenter, nullptr) << "the X server shares memory with the program";
        surface_->SetPresenter(std::make_unique<EveryPicture>(std::move(presenter)));
    }

    // The surface's pixels in the window as the X server holds them, 0xRRGGBB, each the
    // device pixel at the top left of a canvas pixel's block (a block each on a screen of
    // higher density).
    std::vector<std::uint32_t> shown()
    {
        const int ratio = int(surface_->devicePixelRatioF());
        const QPoint at = surface_->mapTo(&form_, QPoint(0, 0)) * ratio;
        const auto window = static_cast<xcb_window_t>(form_.winId());
        std::unique_ptr<xcb_get_image_reply_t, Freed> reply(xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(at.x()), std::int16_t(at.y()),
                          std::uint16_t(kWidth * ratio), std::uint16_t(kHeight * ratio), ~0u),
            nullptr));
        if (!reply || xcb_get_image_data_length(reply.get()) != kWidth * kHeight * ratio * ratio * 4)
            return {};
        const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply.get()));
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels.push_back(data[std::size_t(y * ratio) * std::size_t(kWidth * ratio) + std::size_t(x * ratio)] &
                                 0xFFFFFFu);
        return pixels;
    }

    // Paints a square of the surface's part of the window from another client's request.
    void paintOver(int x, int y, int size, std::uint32_t colour)
    {
        const int ratio = int(surface_->devicePixelRatioF());
        const QPoint at = (surface_->mapTo(&form_, QPoint(0, 0)) + QPoint(x, y)) * ratio;
        const auto window = static_cast<xcb_window_t>(form_.winId());
        const xcb_gcontext_t gc = xcb_generate_id(connection_);
        xcb_create_gc(connection_, gc, window, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t square{std::int16_t(at.x()), std::int16_t(at.y()), std::uint16_t(size * ratio),
                                     std::uint16_t(size * ratio)};
        xcb_poly_fill_rectangle(connection_, window, gc, 1, &square);
        xcb_free_gc(connection_, gc);
    }

    // The canvas as the screen should show it, 0xRRGGBB.
    std::vector<std::uint32_t> expected() const
    {
        const Canvas& canvas = surface_->GetCanvas();
        std::vector<std::uint32_t> pixels;
        for (const std::uint32_t p : canvas.Pixels()) {
            const TColor c = canvas.Layout().ColorOf(p);
            pixels.push_back(((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu));
        }
        return pixels;
    }

    // A plot's round as the main window draws one: the same clearing, a trace with a peak.
    void plot(std::mt19937& random, TColor trace = clBlue)
    {
        Canvas& canvas = surface_->GetCanvas();
        canvas.SetPenColor(clBlack);
        canvas.SetBrushColor(clAqua);
        canvas.Rectangle(0, 0, kWidth, kHeight);
        canvas.SetPenColor(trace);
        const int peak = std::uniform_int_distribution<int>(0, kWidth - 1)(random);
        std::uniform_int_distribution<int> floor(140, 158);
        canvas.MoveTo(0, floor(random));
        for (int x = 1; x < kWidth; ++x)
            canvas.LineTo(x, std::abs(x - peak) < 3 ? 10 + 20 * std::abs(x - peak) : floor(random));
        surface_->ShowCanvas();
    }

    static int differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
    {
        if (a.size() != b.size())
            return -1;
        int count = 0;
        for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
        return count;
    }

    TForm form_;
    TPaintBox* surface_ = nullptr;
    xcb_connection_t* connection_ = nullptr;
};

TEST_F(SharedImagePresent, EveryPictureShowsTheCanvasExactly)
{
    std::mt19937 random(21122026);
    for (int picture = 0; picture < 40; ++picture) {
        plot(random, picture % 7 == 3 ? clRed : clBlue);
        ASSERT_EQ(differing(shown(), expected()), 0) << "picture " << picture;
        // Now and then Qt repaints the surface's part of the window (what lies beneath
        // shows), or two pictures come between presents' images: the next one is whole.
        if (picture % 9 == 4) {
            surface_->update();
            QTest::qWait(30);
            ASSERT_NE(differing(shown(), expected()), 0) << "Qt's repaint showed what lies beneath";
        }
    }
}

// Pixels painted into the window by someone else where the next picture changes nothing
// stay: that picture put only its changes. Where it changed something, it shows the canvas.
TEST_F(SharedImagePresent, APicturePutsOnlyWhatChanged)
{
    std::mt19937 random(7);
    plot(random);
    plot(random);
    Canvas& canvas = surface_->GetCanvas();
    canvas.SetBrushColor(clAqua);
    // The top left corner: cleared every round, never drawn over by a trace below row 10.
    const std::uint32_t magenta = 0xFF00FF;
    paintOver(2, 2, 4, magenta);
    // A picture that changes only columns 100 to 119.
    canvas.SetPenColor(clRed);
    canvas.MoveTo(100, 100);
    canvas.LineTo(120, 90);
    surface_->ShowCanvas();
    const std::vector<std::uint32_t> screen = shown();
    const std::vector<std::uint32_t> wanted = expected();
    ASSERT_EQ(screen.size(), wanted.size());
    EXPECT_EQ(screen[3 * kWidth + 3], magenta) << "the unchanged corner was put again";
    for (int x = 100; x < 120; ++x)
        for (int y = 85; y < 105; ++y)
            ASSERT_EQ(screen[std::size_t(y * kWidth + x)], wanted[std::size_t(y * kWidth + x)]) << x << "," << y;
    // The corner gets the canvas back once it changes there.
    canvas.Rectangle(0, 0, 10, 10);
    surface_->ShowCanvas();
    EXPECT_EQ(differing(shown(), expected()), 0);
}

} // namespace
} // namespace quavera::test
