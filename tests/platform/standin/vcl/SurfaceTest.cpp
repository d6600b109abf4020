#include "SurfaceTest.h"
#include "tests/support/PaintCounter.h"

#include "platform/standin/vcl/Form.h"
#include "platform/standin/vcl/PaintBox.h"
#include "platform/backend/QtSurfacePresenter.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <QMenu>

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

    using PresenterOf = std::function<std::unique_ptr<SurfacePresenter>(TPaintBox&)>;
    explicit Fixture(const PresenterOf& presenterOf = nullptr)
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
        surface->SetCanvasSize(256, 160);
        if (presenterOf)
            surface->SetPresenter(presenterOf(*surface));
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

    // The whole canvas in one colour, handed to the screen.
    void plot(TColor colour)
    {
        Canvas& canvas = surface->GetCanvas();
        canvas.SetPenColor(colour);
        canvas.SetBrushColor(colour);
        canvas.Rectangle(0, 0, 256, 160);
        canvas.SetPenColor(clBlack);
        surface->ShowCanvas();
    }

    // The window system repaints `area` (surface coordinates) of the window.
    void expose(const QRect& area)
    {
        QExposeEvent expose(QRegion(area.translated(surface->mapTo(&form, QPoint(0, 0)))));
        QCoreApplication::sendEvent(form.windowHandle(), &expose);
    }
};

// Counts the presents it is asked for and when they came; a refresh lasts 40 ms unless
// given.
struct CountingPresenter : SurfacePresenter {
    struct Log {
        std::vector<std::int64_t> presentsMs;
        int refreshAsked = 0;
        bool completesLater = false;
        QElapsedTimer clock;
    };
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::chrono::milliseconds refresh;
    explicit CountingPresenter(std::chrono::milliseconds refresh = std::chrono::milliseconds(40)) : refresh(refresh)
    {
        log->clock.start();
    }
    PixelLayout Layout() const override { return kColorValueLayout; }
    std::chrono::nanoseconds RefreshInterval(const QWidget&) const override
    {
        ++log->refreshAsked;
        return refresh;
    }
    bool Present(const QRegion&) override
    {
        log->presentsMs.push_back(log->clock.elapsed());
        return log->completesLater;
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
    f.surface->ShowCanvas();
    // The first picture in a refresh: no event loop ran and the pixels are on the screen.
    QCOMPARE(f.screenPixel(100, 50), qRgb(255, 0, 0));
    QCOMPARE(f.screenPixel(101, 50), qRgb(0, 255, 255));
    QCOMPARE(f.screenPixel(0, 0), qRgb(0, 0, 0));
}

void SurfaceTest::aRepaintOfTheWindowSystemShowsWhatLiesBeneath()
{
    Fixture f;
    f.plot(clBlue);
    QCOMPARE(f.screenPixel(50, 50), qRgb(0, 0, 255));
    // The window system exposes the window (uncovered, say): the plot gives way to the
    // picture until the next plot. Only the exposed part: the surface's top left quarter.
    f.expose(QRect(0, 0, 128, 80));
    QTRY_COMPARE(f.screenPixel(50, 50), kBeneath);
    QCOMPARE(f.screenPixel(200, 120), qRgb(0, 0, 255));
    f.plot(clBlue);
    QTRY_COMPARE(f.screenPixel(50, 50), qRgb(0, 0, 255));
    // Any other repaint of the area does the same.
    f.surface->update();
    QTRY_COMPARE(f.screenPixel(200, 120), kBeneath);
}

void SurfaceTest::aPopupClosingShowsThePlotAgain()
{
    Fixture f;
    f.plot(clBlue);
    QTest::qWait(50);
    // Before the menu came, the window system had repainted the bottom left corner.
    f.expose(QRect(0, 120, 40, 40));
    QTRY_COMPARE(f.screenPixel(10, 130), kBeneath);
    QMenu menu;
    menu.addAction(QStringLiteral("Save"));
    menu.addAction(QStringLiteral("Exit"));
    menu.popup(f.surface->mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QRect under = QRect(f.surface->mapFromGlobal(menu.frameGeometry().topLeft()), menu.frameGeometry().size());
    QVERIFY(under.width() > 20 && under.height() > 20);
    menu.hide();
    // The area the menu covered comes back as it was: the plot, and the corner the window
    // system repainted before still shows the picture.
    f.expose(under | QRect(0, 120, 40, 40));
    QTest::qWait(50);
    QCOMPARE(f.screenPixel(under.left() + 5, under.top() + 5), qRgb(0, 0, 255));
    QCOMPARE(f.screenPixel(under.right() - 2, under.bottom() - 2), qRgb(0, 0, 255));
    QCOMPARE(f.screenPixel(10, 130), kBeneath);
    // An exposure elsewhere, where no pop-up was, shows what lies beneath.
    f.expose(QRect(200, 100, 20, 20));
    QTRY_COMPARE(f.screenPixel(210, 110), kBeneath);
    QCOMPARE(f.screenPixel(under.left() + 5, under.top() + 5), qRgb(0, 0, 255));
}

void SurfaceTest::whereNothingIsEverCoveredEveryRepaintShowsThePlot()
{
    // Given after the window is shown, in place of the one chosen then.
    Fixture f;
    f.surface->SetPresenter(
        std::make_unique<QtSurfacePresenter>(*f.surface, QtSurfacePresenter::Repaints::ShowThePlot));
    f.surface->update();
    QTest::qWait(20);
    QCOMPARE(f.screenPixel(50, 50), kBeneath); // no plot yet: the picture
    f.plot(clBlue);
    QCOMPARE(f.screenPixel(50, 50), qRgb(0, 0, 255));
    f.surface->update();
    QTest::qWait(20);
    QCOMPARE(f.screenPixel(50, 50), qRgb(0, 0, 255));
    QCOMPARE(f.screenPixel(255, 159), qRgb(0, 0, 255));
    // An exposure, should one come, changes nothing either.
    f.expose(QRect(0, 0, 128, 80));
    QTest::qWait(20);
    QCOMPARE(f.screenPixel(50, 50), qRgb(0, 0, 255));
}

void SurfaceTest::presentsKeepToOneARefreshAndShowTheLatestPicture()
{
    std::shared_ptr<CountingPresenter::Log> log;
    Fixture f([&log](TPaintBox&) {
        auto presenter = std::make_unique<CountingPresenter>();
        log = presenter->log;
        return presenter;
    });
    // A burst of pictures: the first at once, the last one refresh after it, nothing more.
    for (int i = 0; i < 5; ++i)
        f.plot(i % 2 ? clBlue : clRed);
    QCOMPARE(log->presentsMs.size(), std::size_t{1});
    QTRY_COMPARE(log->presentsMs.size(), std::size_t{2});
    QVERIFY(log->presentsMs[1] - log->presentsMs[0] >= 40);
    QTest::qWait(120);
    QCOMPARE(log->presentsMs.size(), std::size_t{2});

    // A present the window system has not taken yet holds the next one back until it has.
    log->completesLater = true;
    f.plot(clBlue);
    QCOMPARE(log->presentsMs.size(), std::size_t{3});
    f.plot(clRed);
    QTest::qWait(60);
    QCOMPARE(log->presentsMs.size(), std::size_t{3});
    log->completesLater = false;
    f.surface->PresentCompleted();
    QCOMPARE(log->presentsMs.size(), std::size_t{4});
    // The screen's refresh, asked once for all these pictures: its screen stayed the same.
    QCOMPARE(log->refreshAsked, 1);
}

void SurfaceTest::picturesFasterThanTheRefreshArePresentedAsTheyComeWithoutATimer()
{
    // A refresh of 100 ms and a picture every 60 ms: every second picture comes a refresh
    // after the last present and is presented as it comes; the one between waits for it.
    std::shared_ptr<CountingPresenter::Log> log;
    Fixture f([&log](TPaintBox&) {
        auto presenter = std::make_unique<CountingPresenter>(std::chrono::milliseconds(100));
        log = presenter->log;
        return presenter;
    });
    std::size_t presentedInPlot = 0;
    std::size_t presentedBetween = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 8; ++i) {
        std::size_t before = log->presentsMs.size();
        f.plot(i % 2 ? clBlue : clRed);
        presentedInPlot += log->presentsMs.size() - before;
        before = log->presentsMs.size();
        // Until the next picture is due, 60 ms after this one, events run (timers among
        // them): nothing may be presented meanwhile.
        while (clock.elapsed() < 60 * (i + 1))
            QTest::qWait(1);
        presentedBetween += log->presentsMs.size() - before;
    }
    QCOMPARE(presentedBetween, std::size_t{0});
    QVERIFY(presentedInPlot >= 3 && presentedInPlot <= 4);
    for (std::size_t k = 1; k < log->presentsMs.size(); ++k)
        QVERIFY(log->presentsMs[k] - log->presentsMs[k - 1] >= 100);

    // The last picture (the eighth, red, which came too soon) has no successor: a timer
    // presents it, no later than a refresh and the interval between the last two pictures
    // after the last present.
    const std::size_t inPlots = log->presentsMs.size();
    const std::int64_t lastPresentMs = log->presentsMs.back();
    QTRY_COMPARE_WITH_TIMEOUT(log->presentsMs.size(), inPlots + 1, 1000);
    QVERIFY(log->presentsMs.back() - lastPresentMs >= 100);
    QVERIFY(log->presentsMs.back() - lastPresentMs <= 100 + 60 + 40);
    QTest::qWait(250);
    QCOMPARE(log->presentsMs.size(), inPlots + 1);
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

void SurfaceTest::updateWithNothingWaitingHandsTheWindowNothing()
{
    // The window's own update handling runs only for what waits: the update at nearly every
    // recorded block, with nothing waiting, costs no pass through Qt's painting.
    struct CountingForm : TForm {
        int requests = 0;
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::UpdateRequest)
                ++requests;
            return TForm::event(e);
        }
    } form;
    form.setFixedSize(200, 100);
    auto* label = new QLabel(QStringLiteral("one"), &form);
    label->setGeometry(10, 10, 60, 20);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(20);

    const int before = form.requests;
    form.Update();
    form.Update();
    QCOMPARE(form.requests, before);
    label->setText(QStringLiteral("two"));
    form.Update();
    QCOMPARE(form.requests, before + 1);
    QTest::qWait(20);
    QCOMPARE(form.requests, before + 1); // the request waiting was the one delivered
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
