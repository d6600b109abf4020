#include "SurfaceTest.h"
#include "tests/support/PaintCounter.h"

#include "platform/vcl/Form.h"
#include "platform/vcl/PaintBox.h"

#include <QExposeEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace quavera::test {

namespace {

constexpr QRgb kBeneath = 0xFF00FF00; // the picture under the surface: green

// A form holding a green picture with the plot surface over it, as the main window does.
struct Fixture {
    TForm form;
    QLabel* picture;
    TPaintBox* surface;

    Fixture()
    {
        auto* central = new QWidget(&form);
        form.setCentralWidget(central);
        form.setFixedSize(300, 200);
        picture = new QLabel(central);
        picture->setGeometry(10, 10, 256, 160);
        QPixmap green(256, 160);
        green.fill(QColor::fromRgb(kBeneath));
        picture->setPixmap(green);
        surface = new TPaintBox(central);
        surface->setGeometry(10, 10, 256, 160);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::qWait(20);
    }

    // What the screen shows at (x, y) of the surface: the offscreen platform grabs the
    // window's backing store, which is what reached the screen.
    QRgb screenPixel(int x, int y)
    {
        const QImage shot = form.screen()->grabWindow(form.winId()).toImage();
        const QPoint at = surface->mapTo(&form, QPoint(x, y));
        return shot.pixel(at) | 0xFF000000;
    }
};

} // namespace

void SurfaceTest::aPlotReachesTheScreenAtOnce()
{
    Fixture f;
    QCOMPARE(f.screenPixel(100, 50), kBeneath);
    Canvas& canvas = f.surface->GetCanvas();
    canvas.SetBrushColor(clAqua);
    canvas.Rectangle(0, 0, 256, 160);
    canvas.SetPenColor(clRed);
    canvas.MoveTo(100, 0);
    canvas.LineTo(100, 160);
    const int shows = f.surface->CanvasShows();
    f.surface->ShowCanvas();
    // No event loop ran: the pixels are on the screen already.
    QCOMPARE(f.surface->CanvasShows(), shows + 1);
    QCOMPARE(f.screenPixel(100, 50), qRgb(255, 0, 0));
    QCOMPARE(f.screenPixel(101, 50), qRgb(0, 255, 255));
    QCOMPARE(f.screenPixel(0, 0), qRgb(0, 0, 0));
}

void SurfaceTest::aRepaintOfTheWindowSystemShowsWhatLiesBeneath()
{
    Fixture f;
    f.surface->GetCanvas().SetBrushColor(clBlue);
    f.surface->GetCanvas().Rectangle(0, 0, 256, 160);
    f.surface->ShowCanvas();
    QCOMPARE(f.screenPixel(50, 50), qRgb(0, 0, 255));
    // The window system exposes the window (uncovered, say): the plot gives way to the
    // picture until the next plot.
    // Only the exposed part: the surface's top left quarter.
    const QPoint origin = f.surface->mapTo(&f.form, QPoint(0, 0));
    QExposeEvent expose(QRegion(QRect(origin, QSize(128, 80))));
    QCoreApplication::sendEvent(f.form.windowHandle(), &expose);
    QTRY_COMPARE(f.screenPixel(50, 50), kBeneath);
    QCOMPARE(f.screenPixel(200, 120), qRgb(0, 0, 255));
    QVERIFY(!f.surface->CanvasShown());
    f.surface->ShowCanvas();
    QCOMPARE(f.screenPixel(50, 50), qRgb(0, 0, 255));
    // Any other repaint of the area does the same.
    f.surface->update();
    QTRY_COMPARE(f.screenPixel(200, 120), kBeneath);
}

void SurfaceTest::updatePaintsOnlyWhatIsPending()
{
    Fixture f;
    auto* label = new QLabel(QStringLiteral("one"), f.form.centralWidget());
    label->setGeometry(270, 10, 28, 20);
    label->show();
    QTest::qWait(20);

    PaintCounter counter;
    label->installEventFilter(&counter);
    f.form.Update();
    QCOMPARE(counter.paints, 0);
    label->setText(QStringLiteral("two"));
    QCOMPARE(counter.paints, 0);
    f.form.Update();
    QCOMPARE(counter.paints, 1);
    f.form.Update();
    QCOMPARE(counter.paints, 1);
}

void SurfaceTest::handleIsCreatedOnRequestWithTheDefaultProcedure()
{
    HWND handle = nullptr;
    {
        TForm form;
        form.setWindowTitle(QStringLiteral("Probe"));
        QVERIFY(!form.HandleAllocated());
        handle = form.Handle();
        QVERIFY(IsWindow(handle));
        QCOMPARE(form.Handle(), handle);
        QCOMPARE(FindWindowA("TForm", "Probe"), handle);
        QCOMPARE(SendMessageA(handle, WM_USER, 1, 2), LRESULT{0});
        QVERIFY(GetWindowLongA(handle, GWL_WNDPROC) != 0);
    }
    QVERIFY(!IsWindow(handle));
}

void SurfaceTest::fontPixelSizesComeFromTheFormDescription()
{
    QWidget root;
    root.setProperty("fontPixelSize", 11);
    auto* inherits = new QLabel(&root);
    auto* own = new QLabel(&root);
    QFont bold;
    bold.setBold(true);
    own->setFont(bold);
    own->setProperty("fontPixelSize", 37);
    ApplyFontPixelSizes(&root);
    QCOMPARE(root.font().pixelSize(), 11);
    QCOMPARE(inherits->font().pixelSize(), 11);
    QCOMPARE(own->font().pixelSize(), 37);
    QVERIFY(own->font().bold());
}

} // namespace quavera::test
