// The markers and the peak list of the measuring window, on the simulated driver: set,
// moved and removed with the mouse and the keys, read under the plot and by a screen
// reader, the crosshair caught by a peak, the list as long as asked, both in the CSV.
#include "tests/app/meterwindow/MeterFixture.h"
#include "tests/support/SimulatedFloatCapture.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

namespace quavera::test {

namespace {

QString plain(QString text) { return text.replace(QChar(0x2212), QLatin1Char('-')); }

// The numbers of a readout in their order: "M2: 1500.00 Hz, −30.0 dBFS, F#6 +23 cents; from
// M1: +500.00 Hz, −24.0 dB" gives 2, 1500, -30, 6 (of F#6), 23, 1, 500, -24.
QList<double> numbersIn(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("[-+]?[0-9]+(\\.[0-9]+)?"));
    QList<double> numbers;
    for (auto found = number.globalMatch(plain(text)); found.hasNext();)
        numbers << found.next().captured().toDouble();
    return numbers;
}

bool near(double value, double expected, double tolerance) { return std::abs(value - expected) <= tolerance; }

struct MarkerFixture : MeterFixture {
    using MeterFixture::MeterFixture;
    MeterPlot& plot() { return *meter->plot; }
    QLabel* readout(int i) { return meter->findChild<QLabel*>(QStringLiteral("markerReadout%1").arg(i)); }
    // The tones at 8000 Hz in a transform of 512 (bins 15.625 Hz apart) on a linear axis:
    // 1000 Hz at -6 dBFS (bin 64) and 1500 Hz at -30 dBFS (bin 96).
    void twoTones()
    {
        open();
        choose(meter->sizeBox, "512");
        choose(meter->axisBox, "Linear");
        startFrequency(form->RadioButton3);
        feedTone(1000, -6, 2, 1500, -30);
        QTRY_VERIFY(!plot().traces().live.empty() && meter->peakFrequencyLabel->text().startsWith(QStringLiteral("1000")));
    }
    double pixelHz() { return 1000 / (plot().placeOf(1000, 0).x() - plot().placeOf(0, 0).x()); }
    QPoint at(double hz, double pixels = 0) { return (plot().placeOf(hz, -50) + QPointF(pixels, 0)).toPoint(); }
    void moveTo(QPoint to)
    {
        QMouseEvent move(QEvent::MouseMove, to, plot().mapToGlobal(to), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&plot(), &move);
    }
    void click(QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        moveTo(to);
        QTest::mouseClick(&plot(), button, Qt::NoModifier, to);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(&plot(), Qt::Key(key), modifiers); }
};

} // namespace

class MeterMarkersTest : public QObject {
    Q_OBJECT
private slots:
    void theCrosshairAndAClickLandOnAPeakNearTheMouse();
    void ofSeveralChannelsTheCrosshairLandsOnThePeakOfTheTraceItReads();
    void markersReadTheirDifferenceFromTheFirstAndMoveByKeys();
    void aScreenReaderReadsTheMarkers();
    void thePeakListIsAsLongAsAskedAndTheCsvCarriesBoth();
    void onTheDifferenceFromAReferenceMarkersReadTheDifference();
    void markersGoWithTheZoom();
};

void MeterMarkersTest::theCrosshairAndAClickLandOnAPeakNearTheMouse()
{
    MarkerFixture f;
    f.twoTones();
    // Four pixels (some 30 Hz) beside the tone: the crosshair reads the tone between bins.
    f.moveTo(f.at(1000, 4));
    QTRY_VERIFY(!f.meter->cursorLabel->text().isEmpty());
    QVERIFY2(near(numbersIn(f.meter->cursorLabel->text())[0], 1000, 0.5), qPrintable(f.meter->cursorLabel->text()));
    QVERIFY2(near(numbersIn(f.meter->cursorLabel->text())[1], -6, 0.3), qPrintable(f.meter->cursorLabel->text()));
    // Ten pixels off, where the mouse is.
    f.moveTo(f.at(1000, 10));
    QTRY_VERIFY2(near(numbersIn(f.meter->cursorLabel->text())[0], 1000 + 10 * f.pixelHz(), f.pixelHz()),
                 qPrintable(f.meter->cursorLabel->text()));
    // A click beside the weak tone sets a marker on it.
    QVERIFY(!f.readout(1)->isVisibleTo(f.meter.get()));
    f.click(f.at(1500, -3));
    QVERIFY(f.readout(1)->isVisibleTo(f.meter.get()));
    const QList<double> reading = numbersIn(f.readout(1)->text());
    QVERIFY2(reading.size() == 5 && reading[0] == 1 && near(reading[1], 1500, 0.5) && near(reading[2], -30, 0.5),
             qPrintable(f.readout(1)->text()));
    QVERIFY2(f.readout(1)->text().contains(QStringLiteral("F#6 +23 cents")), qPrintable(f.readout(1)->text()));
    // Its tooltip said how until then.
    QVERIFY(f.plot().toolTip().isEmpty());
}

void MeterMarkersTest::ofSeveralChannelsTheCrosshairLandsOnThePeakOfTheTraceItReads()
{
    // 1500 Hz on the left, 6000 Hz 34 dB lower on the right, bins 128 and 512 of 4096 at
    // 48000 Hz; the mouse beside the right channel's tone, nearer its trace than the left's.
    SimulatedFloatCapture capture;
    MarkerFixture f(&capture);
    f.open();
    f.choose(f.meter->sizeBox, "4096");
    f.choose(f.meter->rangeBox, "160 dB");
    f.choose(f.meter->axisBox, "Linear");
    capture.begin({48000, 2, {"Front Left", "Front Right"}});
    capture.feedTones({1500, 6000}, {-6.0206, -40}, 3 * 4096);
    QTRY_VERIFY(f.plot().traces().otherChannels.size() == 1 && !f.plot().traces().live.empty());
    f.moveTo((f.plot().placeOf(6000, -40) + QPointF(4, 0)).toPoint());
    QTRY_VERIFY2(f.meter->cursorLabel->text().endsWith(QStringLiteral(" (Front Right)")), qPrintable(f.meter->cursorLabel->text()));
    const QList<double> read = numbersIn(f.meter->cursorLabel->text());
    QVERIFY2(near(read[0], 6000, 0.01) && near(read[1], -40, 0.05), qPrintable(f.meter->cursorLabel->text()));
}

void MeterMarkersTest::markersReadTheirDifferenceFromTheFirstAndMoveByKeys()
{
    MarkerFixture f;
    f.twoTones();
    // M with the mouse off the grid: on the strongest peak.
    f.moveTo(QPoint(2, 2));
    f.plot().setFocus();
    f.key(Qt::Key_M);
    QVERIFY2(near(numbersIn(f.readout(1)->text())[1], 1000, 0.5), qPrintable(f.readout(1)->text()));
    f.click(f.at(1500, 2));
    QVERIFY(f.plot().hasFocus());
    // M2: 1500 Hz, -30 dBFS, F#6 +23 cents; from M1: +500 Hz, -24 dB.
    QList<double> second = numbersIn(f.readout(2)->text());
    QVERIFY2(second.size() == 8 && second[0] == 2 && second[5] == 1 && near(second[6], 500, 0.5) && near(second[7], -24, 0.6),
             qPrintable(f.readout(2)->text()));
    // Shift+Right: ten pixels up, off the tone, where the trace holds nothing (the tones fill
    // whole periods of the transform: the bins between their harmonics are empty); no level
    // to differ by.
    f.key(Qt::Key_Right, Qt::ShiftModifier);
    second = numbersIn(f.readout(2)->text());
    QVERIFY2(near(second[1], 1500 + 10 * f.pixelHz(), 0.5 * f.pixelHz()), qPrintable(f.readout(2)->text()));
    QVERIFY2(f.readout(2)->text().contains(QStringLiteral("silence")) && !f.readout(2)->text().endsWith(QStringLiteral(" dB")),
             qPrintable(f.readout(2)->text()));
    // Right: a pixel up.
    f.key(Qt::Key_Right);
    QVERIFY2(near(numbersIn(f.readout(2)->text())[1], 1500 + 11 * f.pixelHz(), 0.5 * f.pixelHz()), qPrintable(f.readout(2)->text()));
    // Ctrl+Left: back to the tone, then on to the next peak down, the first tone.
    f.key(Qt::Key_Left, Qt::ControlModifier);
    QVERIFY2(near(numbersIn(f.readout(2)->text())[1], 1500, 0.5), qPrintable(f.readout(2)->text()));
    f.key(Qt::Key_Left, Qt::ControlModifier);
    QVERIFY2(near(numbersIn(f.readout(2)->text())[1], 1000, 0.5), qPrintable(f.readout(2)->text()));
    // A drag moves marker 2 back to the weak tone (caught by it three pixels off).
    const QPoint from = f.at(1000), to = f.at(1500, 3);
    f.moveTo(from);
    QTest::mousePress(&f.plot(), Qt::LeftButton, Qt::NoModifier, from);
    f.moveTo(to);
    QTest::mouseRelease(&f.plot(), Qt::LeftButton, Qt::NoModifier, to);
    QVERIFY2(near(numbersIn(f.readout(2)->text())[1], 1500, 0.5), qPrintable(f.readout(2)->text()));
    QVERIFY(!f.readout(3)->isVisibleTo(f.meter.get()));
    // 1 and Delete remove marker 1: marker 2 is the first now, from nothing.
    f.key(Qt::Key_1);
    f.key(Qt::Key_Delete);
    QVERIFY2(f.readout(1)->text().startsWith(QStringLiteral("M2: ")) && !f.readout(1)->text().contains(QStringLiteral("from")),
             qPrintable(f.readout(1)->text()));
    QVERIFY(!f.readout(2)->isVisibleTo(f.meter.get()));
    // A right click on it removes it; the readouts go.
    f.click(f.at(1500, 1), Qt::RightButton);
    QVERIFY(!f.meter->findChild<QWidget*>(QStringLiteral("markerReadouts"))->isVisibleTo(f.meter.get()));
    // Shift+Delete removes every one.
    for (const double hz : {500.0, 1000.0, 2000.0})
        f.click(f.at(hz));
    QVERIFY(f.readout(3)->isVisibleTo(f.meter.get()));
    f.key(Qt::Key_Delete, Qt::ShiftModifier);
    QVERIFY(!f.readout(1)->isVisibleTo(f.meter.get()));
}

void MeterMarkersTest::aScreenReaderReadsTheMarkers()
{
    MarkerFixture f;
    f.twoTones();
    f.click(f.at(1000));
    f.click(f.at(1500));
    // The plot's description reads them.
    QTRY_VERIFY2(plain(f.plot().accessibleDescription()).contains(QStringLiteral("Marker 2 at 1500.0 Hz, -29.7 dBFS.")),
                 qPrintable(f.plot().accessibleDescription()));
    QVERIFY(f.plot().accessibleDescription().contains(QStringLiteral("Marker 1 at 1000.0 Hz")));
    // Each readout in the Tab chain, its figures its name, a marker what it is.
    for (int i : {1, 2}) {
        QLabel* label = f.readout(i);
        QVERIFY(label->focusPolicy() & Qt::TabFocus);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), label->text());
        QCOMPARE(face->text(QAccessible::Description), QStringLiteral("Marker"));
    }
}

void MeterMarkersTest::thePeakListIsAsLongAsAskedAndTheCsvCarriesBoth()
{
    MarkerFixture f;
    f.twoTones();
    QTemporaryDir dir;
    const auto exported = [&](const char* name) {
        const QString path = dir.filePath(QLatin1String(name));
        f.meter->exportCsv(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    };
    const QStringList before = exported("before.csv");
    auto* dock = f.meter->findChild<QDockWidget*>(QStringLiteral("peakListDock"));
    QVERIFY(dock && !dock->isVisible());
    QAction* show = dock->toggleViewAction();
    QCOMPARE(show->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    show->trigger();
    QVERIFY(dock->isVisible());
    auto* table = dock->findChild<QTableWidget*>(QStringLiteral("peakTable"));
    dock->findChild<QSpinBox*>(QStringLiteral("peakCountBox"))->setValue(2);
    QTRY_COMPARE(table->rowCount(), 2);
    const auto cell = [&](int row, int column) { return table->item(row, column)->text(); };
    QCOMPARE(cell(0, 0), QStringLiteral("1000.0 Hz"));
    QVERIFY2(near(numbersIn(cell(0, 1))[0], -6, 0.3), qPrintable(cell(0, 1)));
    QCOMPARE(cell(0, 2), QStringLiteral("B5 +21 cents"));
    QCOMPARE(cell(1, 0), QStringLiteral("1500.0 Hz"));
    QCOMPARE(cell(1, 2), QStringLiteral("F#6 +23 cents"));
    f.meter->findChild<QSpinBox*>(QStringLiteral("peakCountBox"))->setValue(1);
    QTRY_COMPARE(table->rowCount(), 1);

    f.click(f.at(1500));
    const QStringList after = exported("after.csv");
    // The lists in comment lines after the settings, before the header ...
    const QRegularExpression notComment(QStringLiteral("^[^#].*"));
    const qsizetype headerBefore = before.indexOf(notComment), header = after.indexOf(notComment);
    QVERIFY(headerBefore > 0 && header > headerBefore);
    QCOMPARE(after.mid(0, headerBefore), before.mid(0, headerBefore));
    const QStringList comments = after.mid(0, header);
    QVERIFY(std::all_of(comments.begin(), comments.end(), [](const QString& line) { return line.startsWith('#'); }));
    QVERIFY(comments.contains(QStringLiteral("# peak columns: rank,frequency_hz,level_dbfs,note,cents")));
    QVERIFY(comments.contains(
        QStringLiteral("# marker columns: marker,frequency_hz,level_dbfs,note,cents,delta_from,delta_hz,delta_db")));
    const QStringList peak = comments.filter(QRegularExpression(QStringLiteral("^# peak: "))).value(0).mid(8).split(',');
    QVERIFY2(peak.size() == 5 && peak[0] == "1" && near(peak[1].toDouble(), 1000, 0.5) && peak[3] == "B5" && peak[4] == "21",
             qPrintable(peak.join(',')));
    QCOMPARE(comments.filter(QRegularExpression(QStringLiteral("^# peak: "))).size(), 1);
    const QStringList marker = comments.filter(QRegularExpression(QStringLiteral("^# marker: "))).value(0).mid(10).split(',');
    QVERIFY2(marker.size() == 8 && marker[0] == "1" && near(marker[1].toDouble(), 1500, 0.5) &&
                 near(marker[2].toDouble(), -30, 0.5) && marker[5].isEmpty(),
             qPrintable(marker.join(',')));
    // ... and the header and every bin's line exactly as they were (the tones are steady).
    QCOMPARE(after.mid(header), before.mid(headerBefore));
}

void MeterMarkersTest::onTheDifferenceFromAReferenceMarkersReadTheDifference()
{
    MarkerFixture f;
    f.twoTones();
    f.meter->findChild<QDockWidget*>(QStringLiteral("peakListDock"))->toggleViewAction()->trigger();
    f.click(f.at(1000));
    f.meter->findChild<QAction*>(QStringLiteral("keepReferenceAction"))->trigger();
    f.meter->findChild<QAction*>(QStringLiteral("differenceAction"))->trigger();
    QVERIFY(f.plot().scale().difference);
    // The same tones again: the live trace is its reference, 0 dB from it at the tone.
    f.feedTone(1000, -6, 2, 1500, -30);
    QTRY_VERIFY2(f.readout(1)->text().contains(QStringLiteral("0.0 dB")) && !f.readout(1)->text().contains(QStringLiteral("dBFS")),
                 qPrintable(f.readout(1)->text()));
    auto* table = f.meter->findChild<QTableWidget*>(QStringLiteral("peakTable"));
    QTRY_COMPARE(table->rowCount(), 0);
    // Nor does the CSV, whose columns are the spectrum's, carry them.
    QTemporaryDir dir;
    f.meter->exportCsv(dir.filePath(QStringLiteral("view.csv")));
    QFile file(dir.filePath(QStringLiteral("view.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(!text.contains(QStringLiteral("# marker")) && !text.contains(QStringLiteral("# peak")));
}

void MeterMarkersTest::markersGoWithTheZoom()
{
    MarkerFixture f;
    f.twoTones();
    const double wholePixelHz = f.pixelHz();
    // Zoomed in about the middle, to 1000 to 3000 Hz: the pixels are the zoomed axis's.
    f.meter->findChild<QAction*>(QStringLiteral("zoomInAction"))->trigger();
    QTRY_VERIFY(f.plot().scale().span.has_value());
    const double zoomedPixelHz = f.pixelHz();
    QVERIFY2(near(zoomedPixelHz, wholePixelHz / 2, 0.01 * wholePixelHz),
             qPrintable(QStringLiteral("%1 %2").arg(zoomedPixelHz).arg(wholePixelHz)));
    QVERIFY(f.plot().scale().span->lowHz < 1500 && f.plot().scale().span->highHz > 1500);
    // Four pixels beside the tone on the zoomed axis still land on it.
    f.click(f.at(1500, 4));
    QVERIFY2(near(numbersIn(f.readout(1)->text())[1], 1500, 0.5), qPrintable(f.readout(1)->text()));
    // Shift+Right: ten of the zoomed axis's pixels.
    f.key(Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY2(near(numbersIn(f.readout(1)->text())[1], 1500 + 10 * zoomedPixelHz, 0.5 * zoomedPixelHz),
             qPrintable(f.readout(1)->text()));
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::MeterMarkersTest)

#include "MeterMarkersTest.moc"
