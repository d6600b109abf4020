// The spectrum's zoom in the measuring window, on the simulated driver: the wheel and drags on
// the axes, the dialog and the reset; what follows the span (the axis, the crosshair, the
// peak, the spectrogram, the plot's description) and what does not (the CSV).
#include "tests/app/meterwindow/MeterFixture.h"
#include "app/meterwindow/PlotZoom.h"
#include "app/meterwindow/SpectrogramView.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace quavera::test {

namespace {

bool near(double value, double expected, double tolerance) { return std::abs(value - expected) <= tolerance; }

void wheel(MeterPlot& plot, QPointF at, int turn)
{
    QWheelEvent event(at, plot.mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plot, &event);
}

void mouse(MeterPlot& plot, QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, plot.mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(&plot, &event);
}

void drag(MeterPlot& plot, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    mouse(plot, QEvent::MouseButtonPress, from, modifiers);
    mouse(plot, QEvent::MouseMove, (from + to) / 2, modifiers);
    mouse(plot, QEvent::MouseButtonRelease, to, modifiers);
}

// The span shown as "low..high", or "whole" without one.
QString spanOf(const MeterPlot& plot)
{
    const std::optional<meter::FrequencySpan> span = plot.scale().span;
    return span ? QStringLiteral("%1..%2").arg(span->lowHz, 0, 'f', 3).arg(span->highHz, 0, 'f', 3) : QStringLiteral("whole");
}

QAction* action(MeterFixture& f, const char* name)
{
    auto* found = f.meter->findChild<QAction*>(QLatin1String(name));
    if (!found)
        qFatal("no action %s", name);
    return found;
}

// A tone of 1000 Hz at -6 dBFS and one of 3000 Hz at -20 dBFS, at 8000 Hz in a transform of
// 512 (bins of 15.625 Hz), on a linear axis.
void twoTones(MeterFixture& f)
{
    f.open();
    f.choose(f.meter->sizeBox, "512");
    f.choose(f.meter->axisBox, "Linear");
    f.startFrequency(f.form->RadioButton3);
    f.feedTone(1000, -6, 2, 3000, -20);
    QTRY_VERIFY(near(numberIn(f.meter->peakFrequencyLabel), 1000, 1));
    QCOMPARE(f.meter->plot->scale().nyquistHz, 4000.0);
}

} // namespace

class PlotZoomTest : public QObject {
    Q_OBJECT
private slots:
    void theFrequencyAxisZoomsUnderTheWheelAndADrag();
    void theLevelAxisTheDialogAndTheResetMoveTheTop();
    void thePeakIsSearchedInTheSpanTheCsvHoldsTheWholeBand();
    void theSpectrogramFollowsTheSpan();
};

void PlotZoomTest::theFrequencyAxisZoomsUnderTheWheelAndADrag()
{
    MeterFixture f;
    twoTones(f);
    MeterPlot& plot = *f.meter->plot;
    const QRectF g = plot.grid();
    const auto onAxis = [&](double hz) { return QPointF(plot.frequencyAxis().xOf(hz), g.bottom() + 8); };
    const auto onGrid = [&](double hz) { return QPointF(plot.frequencyAxis().xOf(hz), g.center().y()); };

    // A notch up over 1000 Hz: 80 % of the span, 1000 Hz where it was.
    const double x1000 = plot.frequencyAxis().xOf(1000);
    wheel(plot, onAxis(1000), 120);
    QCOMPARE(spanOf(plot), QStringLiteral("200.000..3400.000"));
    QVERIFY(near(plot.frequencyAxis().xOf(1000), x1000, 1e-6));
    // The crosshair reads the span's frequencies: at the grid's left edge, 200 Hz.
    mouse(plot, QEvent::MouseMove, QPointF(g.left() + 0.5, g.center().y()));
    QVERIFY(plot.pointed() && near(plot.pointed()->frequencyHz, 200, 3200 / g.width()));

    // Dragged along the axis: the part dragged over; a plain drag on the grid is not a zoom,
    // one with Shift is; a drag of a pixel or two is a click.
    drag(plot, onAxis(1000), onAxis(2000));
    QCOMPARE(spanOf(plot), QStringLiteral("1000.000..2000.000"));
    drag(plot, onGrid(1500), onGrid(1200));
    QCOMPARE(spanOf(plot), QStringLiteral("1000.000..2000.000"));
    drag(plot, onGrid(1500), onGrid(1200), Qt::ShiftModifier);
    QCOMPARE(spanOf(plot), QStringLiteral("1200.000..1500.000"));
    drag(plot, onAxis(1300), onAxis(1300) + QPointF(2, 0));
    QCOMPARE(spanOf(plot), QStringLiteral("1200.000..1500.000"));

    // A drag past the grid's end stops at it.
    drag(plot, onAxis(1350), QPointF(g.left() - 30, g.bottom() + 8));
    QCOMPARE(spanOf(plot), QStringLiteral("1200.000..1350.000"));

    // No narrower than four bins (62.5 Hz), however far it is wheeled.
    wheel(plot, onAxis(1275), 120 * 40);
    const meter::FrequencyAxis narrowest = plot.frequencyAxis();
    QVERIFY2(near(narrowest.highHz - narrowest.lowHz, 62.5, 1e-6), qPrintable(spanOf(plot)));
    QVERIFY(narrowest.lowHz <= 1275 && narrowest.highHz >= 1275);
    // Wheeled out past the band: the whole band, from 0 to Nyquist.
    wheel(plot, onAxis(1275), -120 * 60);
    QCOMPARE(spanOf(plot), QStringLiteral("whole"));
    QCOMPARE(plot.frequencyAxis().lowHz, 0.0);
    QCOMPARE(plot.frequencyAxis().highHz, 4000.0);
    // A double click on the axis shows the whole band again.
    drag(plot, onAxis(500), onAxis(700));
    QVERIFY(plot.scale().span);
    mouse(plot, QEvent::MouseButtonDblClick, onAxis(600));
    QCOMPARE(spanOf(plot), QStringLiteral("whole"));

    // On the logarithmic axis the wheel zooms along log f: 1000 Hz stays where it was, from
    // 20 Hz (20..1000 Hz is 0.8 of its old length in decades).
    f.choose(f.meter->axisBox, "Logarithmic");
    const double logX1000 = plot.frequencyAxis().xOf(1000);
    wheel(plot, onAxis(1000), 120);
    QVERIFY(near(plot.frequencyAxis().xOf(1000), logX1000, 1e-6));
    QVERIFY2(near(plot.frequencyAxis().lowHz, 1000 * std::pow(0.02, 0.8), 1e-6), qPrintable(spanOf(plot)));
}

void PlotZoomTest::theLevelAxisTheDialogAndTheResetMoveTheTop()
{
    MeterFixture f;
    twoTones(f);
    MeterPlot& plot = *f.meter->plot;
    const QRectF g = plot.grid();
    const QPointF onLevels(g.left() - 20, g.center().y());
    // 3 dB a notch, up raises; a touchpad's small turns add up to whole notches.
    wheel(plot, onLevels, 120);
    QCOMPARE(plot.levelAxis().topDb, 3.0);
    wheel(plot, onLevels, -5 * 120);
    QCOMPARE(plot.levelAxis().topDb, -12.0);
    for (int turn = 0; turn < 3; ++turn)
        wheel(plot, onLevels, 30);
    QCOMPARE(plot.levelAxis().topDb, -12.0);
    wheel(plot, onLevels, 30);
    QCOMPARE(plot.levelAxis().topDb, -9.0);
    // The range stays the span in dB below the top: -9 - 96 at the bottom.
    QCOMPARE(plot.levelAxis().levelAt(g.bottom()), -105.0);
    // From +20 down to -120 dBFS.
    wheel(plot, onLevels, 120 * 20);
    QCOMPARE(plot.levelAxis().topDb, 20.0);
    mouse(plot, QEvent::MouseButtonDblClick, onLevels);
    QCOMPARE(plot.levelAxis().topDb, 0.0);

    // Typed: bounds the wrong way round are taken the right way.
    ModalAnswer answer([](QWidget* modal) {
        modal->findChild<QDoubleSpinBox*>(QStringLiteral("spanFromBox"))->setValue(1500);
        modal->findChild<QDoubleSpinBox*>(QStringLiteral("spanToBox"))->setValue(500);
        modal->findChild<QSpinBox*>(QStringLiteral("topLevelBox"))->setValue(-20);
        static_cast<QDialog*>(modal)->accept();
    });
    action(f, "spanAction")->trigger();
    QVERIFY(answer.seen());
    QCOMPARE(spanOf(plot), QStringLiteral("500.000..1500.000"));
    QCOMPARE(plot.levelAxis().topDb, -20.0);
    // The plot's description for screen readers says what it shows.
    QTRY_VERIFY2(plot.accessibleDescription().startsWith(QStringLiteral(
                     "Spectrum from 500.00 Hz to 1500.0 Hz, linear frequency axis, 96 dB range below \u221220.0 dBFS")),
                 qPrintable(plot.accessibleDescription()));
    // Zoom in and out from the menu: about the middle.
    action(f, "zoomInAction")->trigger();
    QCOMPARE(spanOf(plot), QStringLiteral("750.000..1250.000"));
    action(f, "zoomOutAction")->trigger();
    QCOMPARE(spanOf(plot), QStringLiteral("500.000..1500.000"));
    // The reset, by its key: the whole band and 0 dBFS.
    f.meter->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.meter.get()));
    QTest::keyClick(f.meter.get(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(spanOf(plot), QStringLiteral("whole"));
    QCOMPARE(plot.levelAxis().topDb, 0.0);
}

void PlotZoomTest::thePeakIsSearchedInTheSpanTheCsvHoldsTheWholeBand()
{
    MeterFixture f;
    twoTones(f);
    // The 3000 Hz tone is the strongest in 2500..3500 Hz, read and marked there.
    f.meter->zoom().setWantedSpan(meter::FrequencySpan{2500, 3500});
    QVERIFY2(near(numberIn(f.meter->peakFrequencyLabel), 3000, 1), qPrintable(f.meter->peakFrequencyLabel->text()));
    QVERIFY(near(numberIn(f.meter->peakLevelLabel), -20, 1));
    QVERIFY(f.meter->plot->peak() && near(f.meter->plot->peak()->frequencyHz, 3000, 1));
    // The picture's caption says what it shows, and reads the peak in it.
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("view.png"));
    f.meter->exportPng(png);
    const QString description = QImage(png, "PNG").text(QStringLiteral("Description"));
    QVERIFY2(description.contains(QStringLiteral("Shown: 2500.0 Hz to 3500.0 Hz, top at 0.0 dBFS")), qPrintable(description));
    QVERIFY2(description.contains(QStringLiteral("3000.")), qPrintable(description));
    // The CSV is every bin from 0 to 4000 Hz still.
    const QString csv = dir.filePath(QStringLiteral("view.csv"));
    f.meter->exportCsv(csv);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll())
                                 .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
                                 .filter(QRegularExpression(QStringLiteral("^[0-9]")));
    QCOMPARE(rows.size(), 257);
    QCOMPARE(rows.front().split(',')[0].toDouble(), 0.0);
    QCOMPARE(rows[64].split(',')[0].toDouble(), 1000.0);
    QVERIFY(near(rows[64].split(',')[1].toDouble(), -6, 1));
    QCOMPARE(rows.back().split(',')[0].toDouble(), 4000.0);
    // The whole band again: 1000 Hz.
    f.meter->zoom().reset();
    QVERIFY(near(numberIn(f.meter->peakFrequencyLabel), 1000, 1));
}

void PlotZoomTest::theSpectrogramFollowsTheSpan()
{
    MeterFixture f;
    twoTones(f);
    action(f, "showBothAction")->trigger();
    f.meter->zoom().setWantedSpan(meter::FrequencySpan{900, 1100});
    SpectrogramPicture& picture = f.meter->findChild<SpectrogramView*>()->picture();
    QTRY_VERIFY(picture.isVisible());
    const meter::FrequencyAxis axis = picture.frequencyAxis();
    QCOMPARE(axis.lowHz, 900.0);
    QCOMPARE(axis.highHz, 1100.0);
    // On the same columns as the spectrum's axis.
    MeterPlot& plot = *f.meter->plot;
    QTRY_VERIFY(near(picture.mapTo(f.meter.get(), QPointF(axis.xOf(1000), 0)).x(),
                     plot.mapTo(f.meter.get(), QPointF(plot.frequencyAxis().xOf(1000), 0)).x(), 1));
    f.feedTone(1000, -6, 8);
    f.meter->zoom().reset();
    QCOMPARE(picture.frequencyAxis().highHz, 4000.0);
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::PlotZoomTest)
#include "PlotZoomTest.moc"
