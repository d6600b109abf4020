// The spectrogram view on a real X server, where the server scrolls its picture: what the
// screen holds over the grid and beside it (the time labels) is what the view paints into a
// grab (its PNG export), and its rows are the frames recorded, newest at the top, after new
// frames, looking back, Live, a resize, a new colour map, the view moved, hidden and shown;
// no frame repaints the picture through Qt, and the window's other widgets still reach the
// screen. Runs on a private Xvfb (private-x.sh), at scale 1 and 2 (on a 2048 x 1536 screen).
#include "app/meterwindow/SpectrogramView.h"

#include "tests/support/PaintCounter.h"
#include "tests/support/TestMain.h"

#include <QComboBox>
#include <QLabel>
#include <QGuiApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

namespace quavera::test {

namespace {

// 8000 Hz, 512 points: a frame every 128 samples.
constexpr double kRate = 8000;
constexpr int kHop = 128;

std::vector<std::uint8_t> tone(double hz, int count, long from)
{
    std::vector<std::uint8_t> block(static_cast<std::size_t>(count));
    const double a = 127.5 / 2; // -6 dBFS
    for (int i = 0; i < count; ++i)
        block[std::size_t(i)] = std::uint8_t(
            std::lround(128 + a * std::sin(2 * std::numbers::pi * hz * double(from + i) / kRate + 0.3)));
    return block;
}

QRgb viridis(int entry)
{
    const meter::Rgb c = meter::colourTable(meter::ColourMap::Viridis)[std::size_t(entry)];
    return qRgb(c.r, c.g, c.b);
}

struct Freed {
    void operator()(void* p) const { std::free(p); }
};

} // namespace

class SpectrogramOnXTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newFramesScrollWithoutAPaint();
    void looksBackAndLiveShowTheirFrames();
    void resizeAndColoursShowTheWholePicture();
    void theViewsOtherWidgetsStillReachTheScreen();
    void followsTheViewMovedHiddenAndShown();
    void thePicturesWindowLiesWithinItsRows();

private:
    SpectrogramPicture& picture() { return view_->picture(); }
    // Frames of alternate tones, 1000 Hz and 2000 Hz, `each` frames of each.
    void record(int frames, int each);
    // The tone of frame `frame` (all of its 512 samples), or 0 where it spans both.
    double toneOf(std::uint64_t frame) const;
    // The widget's part `area` (widget pixels) as the X server holds it, in device pixels.
    QImage screen(QRect area);
    // The same part as the view paints it into a grab.
    QImage grabbed(QRect area);
    // The screen's picture and labels are the grab's, and the rows are the frames shown.
    void checkScreen();
    // The grid: the margins are the spectrum view's, 64 left, 10 above and 14 right.
    QRect gridRect()
    {
        return QRect(64, 10, picture().width() - 64 - 14, picture().rows() / int(picture().devicePixelRatioF()));
    }
    int column(double hz)
    {
        return int(std::floor((picture().frequencyAxis().xOf(hz) - 64) * picture().devicePixelRatioF()));
    }

    std::unique_ptr<SpectrogramView> view_;
    long sample_ = 0;
    int each_ = 20;
};

void SpectrogramOnXTest::init()
{
    QVERIFY2(qGuiApp->nativeInterface<QNativeInterface::QX11Application>(), "runs on an X server (private-x.sh)");
    view_ = std::make_unique<SpectrogramView>();
    // Wholly on the server's screen, which is all it reads back.
    view_->resize(480, 340);
    view_->move(0, 0);
    view_->setAnalysis(kRate, 512, meter::WindowFunction::Hann);
    view_->setLogarithmic(false);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    sample_ = 0;
}

void SpectrogramOnXTest::cleanup()
{
    view_.reset();
}

void SpectrogramOnXTest::record(int frames, int each)
{
    each_ = each;
    for (int i = 0; i < frames; ++i) {
        const long frame = sample_ / kHop;
        view_->takeBlock(tone((frame / each) % 2 == 0 ? 1000 : 2000, kHop, sample_));
        sample_ += kHop;
    }
}

double SpectrogramOnXTest::toneOf(std::uint64_t frame) const
{
    // Frame k takes samples from (k + 1) hops less 512 to (k + 1) hops: hops k - 3 to k.
    const std::int64_t last = std::int64_t(frame), first = last - 3;
    if (first < 0 || (first / each_) != (last / each_))
        return 0;
    return (last / each_) % 2 == 0 ? 1000 : 2000;
}

QImage SpectrogramOnXTest::screen(QRect area)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const int ratio = int(picture().devicePixelRatioF());
    const QPoint at = picture().mapTo(picture().window(), area.topLeft()) * ratio;
    const QSize size = area.size() * ratio;
    xcb_flush(connection);
    // The top-level window's, with what its native children show.
    std::unique_ptr<xcb_get_image_reply_t, Freed> reply(xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(picture().window()->winId()),
                      std::int16_t(at.x()), std::int16_t(at.y()), std::uint16_t(size.width()),
                      std::uint16_t(size.height()), ~0u),
        nullptr));
    if (!reply || xcb_get_image_data_length(reply.get()) != size.width() * size.height() * 4)
        return {};
    QImage image(reinterpret_cast<const uchar*>(xcb_get_image_data(reply.get())), size.width(), size.height(),
                 QImage::Format_RGB32);
    return image.copy();
}

QImage SpectrogramOnXTest::grabbed(QRect area)
{
    QImage image = picture().grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1); // compared pixel for pixel with the screen's
    return image;
}

void SpectrogramOnXTest::checkScreen()
{
    // Presented within a refresh or two.
    QTest::qWait(60);
    const QRect grid = gridRect();
    const QImage shown = screen(grid);
    QVERIFY(!shown.isNull());
    QCOMPARE(shown, grabbed(grid));
    const QRect labels(0, 2, 60, grid.height() + 16); // with the labels' halves over and under the grid
    QCOMPARE(screen(labels), grabbed(labels));

    // Row r (device pixels) is the frame r below the newest shown; the tone's column is viridis
    // entry 240 (-6 dBFS of -96 .. 0) where the frame is all that tone, entry 0 where it is all
    // the other; below the frames, the grey of none.
    const meter::ShownFrames frames = picture().shown();
    int checked = 0;
    for (int row = 0; row < shown.height(); ++row) {
        if (std::uint64_t(row) >= frames.end - frames.first) {
            QCOMPARE(shown.pixel(column(1000), row), qRgb(96, 96, 96));
            continue;
        }
        const double hz = toneOf(frames.end - 1 - std::uint64_t(row));
        if (hz == 0)
            continue;
        const double other = hz == 1000 ? 2000 : 1000;
        QCOMPARE(shown.pixel(column(hz), row), viridis(240));
        QCOMPARE(shown.pixel(column(other), row), viridis(0));
        ++checked;
    }
    QVERIFY(checked > 0);
}

void SpectrogramOnXTest::newFramesScrollWithoutAPaint()
{
    record(100, 20);
    checkScreen();
    PaintCounter counter;
    picture().installEventFilter(&counter);
    // Frames come a few at a time, at about a screen's pace, the picture moving down each.
    for (int i = 0; i < 30; ++i) {
        record(3, 20);
        QTest::qWait(20);
    }
    QTest::qWait(60);
    QCOMPARE(counter.paints, 0); // the server moved the picture; Qt painted nothing of it
    checkScreen(); // (its grabs are paints)
    // More than the picture holds at once: the ring goes round.
    counter.paints = 0;
    record(picture().rows() + 37, 25);
    QTest::qWait(60);
    QCOMPARE(counter.paints, 0);
    checkScreen();
}

void SpectrogramOnXTest::looksBackAndLiveShowTheirFrames()
{
    const int rows = picture().rows();
    record(3 * rows, 30);
    checkScreen();
    picture().setFocus();
    QTest::keyClick(&picture(), Qt::Key_PageDown); // a page further back
    QCOMPARE(picture().shown().end, std::uint64_t(2 * rows));
    checkScreen();
    record(50, 30); // recording goes on; the picture stays
    QCOMPARE(picture().shown().end, std::uint64_t(2 * rows));
    checkScreen();
    QTest::keyClick(&picture(), Qt::Key_Up); // a sixteenth of a page nearer the newest
    checkScreen();
    QTest::mouseClick(view_->findChild<QPushButton*>(QStringLiteral("liveButton")), Qt::LeftButton);
    QCOMPARE(picture().shown().end, std::uint64_t(3 * rows + 50));
    checkScreen();
}

void SpectrogramOnXTest::resizeAndColoursShowTheWholePicture()
{
    record(300, 20);
    checkScreen();
    const int rowsBefore = picture().rows();
    view_->resize(400, 300);
    QTRY_VERIFY(picture().rows() < rowsBefore);
    checkScreen();
    record(40, 20);
    checkScreen();
    // Grey: the grab and the screen alike; the rows stay where they were.
    view_->findChild<QComboBox*>(QStringLiteral("colourMapBox"))->setCurrentIndex(1);
    QTest::qWait(60);
    const QRect grid = gridRect();
    QCOMPARE(screen(grid), grabbed(grid));
    // The newest frame, all 1000 Hz at -6 dBFS: entry 240 of grey.
    QCOMPARE(screen(grid).pixel(column(1000), 0), qRgb(240, 240, 240));
}

void SpectrogramOnXTest::theViewsOtherWidgetsStillReachTheScreen()
{
    // Qt's own painting beside the picture's windows: a label's text, long then short.
    record(100, 20);
    auto* label = view_->findChild<QLabel*>(QStringLiteral("spectrogramCursorLabel"));
    label->setText(QStringLiteral("1234567890 1234567890 1234567890"));
    QTest::qWait(100);
    label->setText(QStringLiteral("1"));
    QTest::qWait(100);
    const int ratio = int(picture().devicePixelRatioF());
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const QPoint at = label->mapTo(view_.get(), QPoint(0, 0)) * ratio;
    const QSize size = label->size() * ratio;
    std::unique_ptr<xcb_get_image_reply_t, Freed> reply(xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(view_->winId()), std::int16_t(at.x()),
                      std::int16_t(at.y()), std::uint16_t(size.width()), std::uint16_t(size.height()), ~0u),
        nullptr));
    QVERIFY(reply);
    QImage shown = QImage(reinterpret_cast<const uchar*>(xcb_get_image_data(reply.get())), size.width(), size.height(),
                          QImage::Format_RGB32)
                       .copy();
    QImage painted = view_->grab(QRect(label->mapTo(view_.get(), QPoint(0, 0)), label->size())).toImage().convertToFormat(QImage::Format_RGB32);
    painted.setDevicePixelRatio(1);
    QCOMPARE(shown, painted);
}

void SpectrogramOnXTest::followsTheViewMovedHiddenAndShown()
{
    // The view in a window of its own below a bar whose height moves it down, as a splitter or
    // a menu's change would, and hidden and shown again as the View menu does.
    view_.reset();
    QWidget window;
    window.resize(480, 400);
    window.move(0, 0);
    auto* bar = new QWidget(&window);
    bar->setGeometry(0, 0, 480, 20);
    auto* view = new SpectrogramView(&window);
    view->setGeometry(0, 20, 480, 340);
    view->setAnalysis(kRate, 512, meter::WindowFunction::Hann);
    view->setLogarithmic(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    view_.reset(view); // the window deletes it: let go of it before
    const auto release = qScopeGuard([&] { (void)view_.release(); });
    record(120, 20);
    checkScreen();
    view->move(0, 50);
    record(10, 20);
    checkScreen();
    view->hide();
    record(10, 20); // frames while hidden: shown with the next
    QTest::qWait(60);
    view->show();
    record(15, 20);
    checkScreen();
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::SpectrogramOnXTest)

#include "SpectrogramOnXTest.moc"

namespace quavera::test {

void SpectrogramOnXTest::thePicturesWindowLiesWithinItsRows()
{
    // At every height (a fractional ratio such as 1.5 among them, where a window's device
    // size is its size times the ratio, rounded), the native window over the grid is the
    // ring's size or a pixel less: a row or column more would never be painted, and would
    // lie over the grid's frame.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    for (int height = 300; height <= 320; ++height) {
        view_->resize(480, height);
        QTest::qWait(20);
        // The grid lies 64 pixels from the left and 14 from the right.
        const QSize ring(int(std::lround((picture().width() - 64 - 14) * picture().devicePixelRatioF())), picture().rows());
        const QPoint grid = picture().mapTo(picture().window(), QPoint(64, 10));
        QWindow* over = nullptr;
        for (QWindow* child : picture().window()->windowHandle()->findChildren<QWindow*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->position() == grid)
                over = child;
        QVERIFY2(over, qPrintable(QStringLiteral("no window over the grid at height %1").arg(height)));
        std::unique_ptr<xcb_get_geometry_reply_t, Freed> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, xcb_window_t(over->winId())), nullptr));
        QVERIFY(geometry);
        const QString at = QStringLiteral(" at height %1: window %2 x %3, ring %4 x %5")
                               .arg(height).arg(geometry->width).arg(geometry->height).arg(ring.width()).arg(ring.height());
        QVERIFY2(geometry->width <= ring.width() && geometry->width >= ring.width() - 1, qPrintable(at));
        QVERIFY2(geometry->height <= ring.height() && geometry->height >= ring.height() - 1, qPrintable(at));
    }
}

} // namespace quavera::test
