// What the main window shares beyond its own controls: the plot's right-click menu, and the
// tap that hands every recorded block on after the window's own handler.
#include "tests/app/WindowFixture.h"
#include "app/shared/CaptureTap.h"
#include "app/shared/PlotMenu.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QWindow>

#include <stdexcept>

namespace quavera::test {

namespace {

// What a second reader hears, and what the main window had done by then.
struct RecordingListener : CaptureListener {
    explicit RecordingListener(WindowFixture& f) : fixture(f) {}

    void recordingOpened(std::int32_t samplesPerSecond) override { opened.push_back(samplesPerSecond); }
    void blockArrived(const std::uint8_t* bytes, std::size_t count) override
    {
        blocks.emplace_back(bytes, bytes + count);
        plotAtArrival.push_back(fixture.canvas().Pixels());
        if (throwOnBlock)
            throw std::runtime_error("The meter stumbled");
    }
    void recordingClosed() override { ++closed; }

    WindowFixture& fixture;
    std::vector<std::int32_t> opened;
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<std::vector<TColor>> plotAtArrival;
    int closed = 0;
    bool throwOnBlock = false;
};

// Selects the rate so that its handler runs: away from the start-up rate first.
void selectRate(WindowFixture& f, QRadioButton* button)
{
    f.select(button == f.form->RadioButton3 ? f.form->RadioButton6 : f.form->RadioButton3);
    f.select(button);
}

} // namespace

class WindowTapTest : public QObject {
    Q_OBJECT
private slots:
    void init() { closeLeftOverModals(); }
    void everyBlockReachesTheListenerAfterTheWindowsOwnHandler_data();
    void everyBlockReachesTheListenerAfterTheWindowsOwnHandler();
    void aBlockTheWindowDropsStillReachesTheListenerAndIsCounted();
    void theWindowShowsTheSameWithAndWithoutTheTap();
    void anErrorOfTheListenerGoesToTheErrorBoxAndRecordingGoesOn();
    void removingTheTapGivesTheComponentBackItsHandlers();
    void aRightClickOnThePlotOpensItsMenu_data();
    void aRightClickOnThePlotOpensItsMenu();
    void otherButtonsAndPlacesOpenNoMenu();
    void theMenuKeyAndShiftF10OpenTheMenuFromAnyControl_data();
    void theMenuKeyAndShiftF10OpenTheMenuFromAnyControl();
};

void WindowTapTest::everyBlockReachesTheListenerAfterTheWindowsOwnHandler_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("frequency");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("blockBytes");
    const struct {
        const char* button;
        int samples;
        int frequencyBlockBytes;
    } rates[] = {{"RadioButton8", 8000, 2048}, {"RadioButton7", 8000, 1024}, {"RadioButton3", 8000, 512},
                 {"RadioButton5", 11025, 512}, {"RadioButton4", 22050, 512}, {"RadioButton6", 44100, 512}};
    for (const auto& rate : rates) {
        QTest::addRow("Time %s", rate.button) << rate.button << false << rate.samples << 2048;
        QTest::addRow("Frequency %s", rate.button) << rate.button << true << rate.samples << rate.frequencyBlockBytes;
    }
}

void WindowTapTest::everyBlockReachesTheListenerAfterTheWindowsOwnHandler()
{
    QFETCH(QString, button);
    QFETCH(bool, frequency);
    QFETCH(int, samples);
    QFETCH(int, blockBytes);
    WindowFixture f;
    RecordingListener listener(f);
    CaptureTap tap(*f.form->WaveIn, listener);
    selectRate(f, f.form->findChild<QRadioButton*>(button));
    if (frequency)
        f.select(f.form->RadioButton2);
    f.start();
    QCOMPARE(listener.opened, std::vector<std::int32_t>{samples});
    // Three blocks, each of its own tone, and one cut short by Stop.
    std::vector<std::vector<std::uint8_t>> fed;
    for (double period : {64.0, 32.0, 16.0}) {
        fed.push_back(sine(std::size_t(blockBytes), period));
        f.mark();
        f.deliver(fed.back());
        // The window had plotted this block before the listener heard of it.
        QVERIFY(f.plotted());
        QVERIFY(listener.plotAtArrival.back() == f.canvas().Pixels());
    }
    fed.push_back(sine(100, 8));
    f.driver.feed(fed.back());
    f.driver.returnCurrent();
    QCoreApplication::sendPostedEvents();
    f.stop();
    QCoreApplication::sendPostedEvents();
    QVERIFY(listener.blocks == fed);
    QCOMPARE(listener.closed, 1);
    QCOMPARE(f.form->DroppedBytes(), std::uint64_t{0});
}

void WindowTapTest::aBlockTheWindowDropsStillReachesTheListenerAndIsCounted()
{
    WindowFixture f;
    RecordingListener listener(f);
    CaptureTap tap(*f.form->WaveIn, listener);
    f.start();
    const auto first = sine(2048, 64);
    f.deliver(first);
    const std::vector<TColor> plotted = f.canvas().Pixels();
    const auto dropped = sine(2048, 16, 120);
    f.analysis().Busy = 1;
    f.deliver(dropped);
    f.deliver(dropped);
    f.analysis().Busy = 0;
    // The window dropped both, as it does without the tap; the listener heard them.
    QVERIFY(f.canvas().Pixels() == plotted);
    QVERIFY(std::equal(first.begin(), first.end(), f.analysis().LastData.begin()));
    QCOMPARE(listener.blocks.size(), std::size_t{3});
    QVERIFY(listener.blocks[1] == dropped && listener.blocks[2] == dropped);
    QCOMPARE(f.form->DroppedBytes(), std::uint64_t{4096});
    QCOMPARE(int(f.driver.queuedBuffers()), 3);
    // The next block is plotted again and not counted.
    f.deliver(sine(2048, 32));
    QVERIFY(f.canvas().Pixels() != plotted);
    QCOMPARE(f.form->DroppedBytes(), std::uint64_t{4096});
}

void WindowTapTest::theWindowShowsTheSameWithAndWithoutTheTap()
{
    // Two windows side by side, one tapped, given the same clicks and blocks.
    WindowFixture plain;
    WindowFixture tapped;
    RecordingListener listener(tapped);
    CaptureTap tap(*tapped.form->WaveIn, listener);
    for (WindowFixture* f : {&plain, &tapped}) {
        f->select(f->form->RadioButton2);
        selectRate(*f, f->form->RadioButton5);
        f->select(f->form->RadioButton10);
        f->start();
        f->deliver(sine(512, 32));
        f->form->SpinEdit1->SetValue(40);
        f->deliver(sine(512, 12.5));
    }
    QCOMPARE(captionsOf(*tapped.form), captionsOf(*plain.form));
    QVERIFY(tapped.canvas().Pixels() == plain.canvas().Pixels());
    QVERIFY(tapped.analysis().DataRe == plain.analysis().DataRe);
    QCOMPARE(tapped.form->Edit1->text(), QStringLiteral("861"));
    for (WindowFixture* f : {&plain, &tapped})
        f->stop();
    QCOMPARE(captionsOf(*tapped.form), captionsOf(*plain.form));
}

void WindowTapTest::anErrorOfTheListenerGoesToTheErrorBoxAndRecordingGoesOn()
{
    WindowFixture f;
    RecordingListener listener(f);
    listener.throwOnBlock = true;
    CaptureTap tap(*f.form->WaveIn, listener);
    f.start();
    QString shown;
    ModalAnswer answer([&shown](QWidget* box) {
        shown = static_cast<QMessageBox*>(box)->text();
        box->close();
    });
    f.mark();
    f.deliver(sine(2048, 64));
    QVERIFY(answer.seen());
    QCOMPARE(shown, QStringLiteral("The meter stumbled."));
    QVERIFY(f.plotted()); // the window's own handler had run
    QCOMPARE(int(f.driver.queuedBuffers()), 3);
    listener.throwOnBlock = false;
    f.deliver(sine(2048, 32));
    QCOMPARE(listener.blocks.size(), std::size_t{2});
}

void WindowTapTest::removingTheTapGivesTheComponentBackItsHandlers()
{
    WindowFixture f;
    RecordingListener listener(f);
    {
        CaptureTap tap(*f.form->WaveIn, listener);
        f.start();
        f.deliver(sine(2048, 64));
    }
    f.mark();
    f.deliver(sine(2048, 32));
    QVERIFY(f.plotted());
    f.stop();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(listener.blocks.size(), std::size_t{1});
    QCOMPARE(listener.closed, 0);
}

void WindowTapTest::aRightClickOnThePlotOpensItsMenu_data()
{
    QTest::addColumn<QPoint>("place");
    // In the plot's group box: the plot's corners and the start-up label in its middle.
    QTest::newRow("top left of the plot") << QPoint(25, 17);
    QTest::newRow("bottom right of the plot") << QPoint(279, 175);
    QTest::newRow("on the V1.2 label") << QPoint(140, 125);
}

void WindowTapTest::aRightClickOnThePlotOpensItsMenu()
{
    QFETCH(QPoint, place);
    WindowFixture f;
    PlotMenu menu(*f.form, PlotArea(*f.form));
    f.select(f.form->RadioButton2);
    f.start();
    f.deliver(sine(512, 32));
    const QStringList captions = captionsOf(*f.form);
    const std::vector<TColor> plot = f.canvas().Pixels();
    QWindow* window = f.form->windowHandle();
    const QPoint inWindow = f.form->GroupBox1->mapTo(f.form.get(), place);
    QTest::mouseClick(window, Qt::RightButton, {}, inWindow);
    QTRY_VERIFY(menu.menu()->isVisible());
    const QList<QAction*> items = menu.menu()->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first()->text(), QStringLiteral("Measuring Window"));
    QCOMPARE(items.first(), menu.measuringWindowAction());
    QSignalSpy chosen(menu.measuringWindowAction(), &QAction::triggered);
    menu.measuringWindowAction()->trigger();
    menu.menu()->close();
    QCOMPARE(chosen.count(), 1);
    // The window reads and shows what it did before; recording goes on.
    QCOMPARE(captionsOf(*f.form), captions);
    QVERIFY(f.canvas().Pixels() == plot);
    f.mark();
    f.deliver(sine(512, 16));
    QVERIFY(f.plotted());
}

void WindowTapTest::otherButtonsAndPlacesOpenNoMenu()
{
    WindowFixture f;
    PlotMenu menu(*f.form, PlotArea(*f.form));
    QWindow* window = f.form->windowHandle();
    const QPoint onPlot = f.form->GroupBox1->mapTo(f.form.get(), QPoint(100, 60));
    QTest::mouseClick(window, Qt::LeftButton, {}, onPlot);
    QTest::mouseClick(window, Qt::MiddleButton, {}, onPlot);
    // Right-clicks beside the plot: on the axis labels, on "Start".
    QTest::mouseClick(window, Qt::RightButton, {}, f.form->GroupBox1->mapTo(f.form.get(), QPoint(292, 30)));
    QTest::mouseClick(window, Qt::RightButton, {}, f.form->BTOpen->mapTo(f.form.get(), QPoint(20, 10)));
    QTest::qWait(50);
    QVERIFY(!menu.menu()->isVisible());
    QVERIFY(f.form->BTOpen->isEnabled()); // the right-click did not press "Start"
}

void WindowTapTest::theMenuKeyAndShiftF10OpenTheMenuFromAnyControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    for (const char* control : {"BTOpen", "Edit1", "SpinEdit1", "RadioButton2", "RadioButton9"}) {
        QTest::addRow("Menu key on %s", control) << control << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::addRow("Shift+F10 on %s", control) << control << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
}

void WindowTapTest::theMenuKeyAndShiftF10OpenTheMenuFromAnyControl()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    WindowFixture f;
    PlotMenu menu(*f.form, PlotArea(*f.form));
    auto* focused = f.form->findChild<QWidget*>(control);
    QVERIFY(focused);
    // The spin edit takes the focus into its edit field.
    focused->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(f.form->focusWidget() && (f.form->focusWidget() == focused || focused->isAncestorOf(f.form->focusWidget())));
    const QStringList captions = captionsOf(*f.form);
    const QString readout = f.form->Edit1->text();
    QTest::keyClick(f.form->focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(menu.menu()->isVisible());
    // Over the plot, with its first item to be chosen by the keyboard.
    QVERIFY(f.form->GroupBox1->geometry().contains(f.form->mapFromGlobal(menu.menu()->geometry().topLeft())));
    QCOMPARE(menu.menu()->activeAction(), menu.measuringWindowAction());
    QTest::keyClick(menu.menu(), Qt::Key_Escape);
    QTRY_VERIFY(!menu.menu()->isVisible());
    // The key changed nothing of the window: no caption, no readout, no click.
    QCOMPARE(captionsOf(*f.form), captions);
    QCOMPARE(f.form->Edit1->text(), readout);
    QVERIFY(f.form->BTOpen->isEnabled());
    // The request for a context menu that X and Wayland make of the Menu key, to the
    // focused control: the plot's menu opens, not the control's own.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(2, 2), f.form->focusWidget()->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(f.form->focusWidget(), &request);
    QTRY_VERIFY(menu.menu()->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), menu.menu());
    QTest::keyClick(menu.menu(), Qt::Key_Escape);
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::WindowTapTest)

#include "WindowTapTest.moc"
