// The measuring window's reference trace: kept from the trace shown and drawn beside the
// live one, cleared, saved and loaded as CSV (a damaged file refused with a message, the
// reference there was kept), and the live trace shown as its difference from it, also from
// a reference of another transform size.
#include "tests/app/meterwindow/MeterFixture.h"
#include "app/meterwindow/ReferenceMenu.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>

namespace quavera::test {

namespace {

double dbOf(double power) { return power > 1e-20 ? 10 * std::log10(power) : -200; }

bool near(double value, double expected, double tolerance) { return std::abs(value - expected) <= tolerance; }

QAction* action(MeterFixture& f, const char* name)
{
    auto* found = f.meter->findChild<QAction*>(QLatin1String(name));
    if (!found)
        qFatal("no action %s", name);
    return found;
}

// The measuring window at 8000 Hz, 512 points, a power average, linear axis, a tone fed.
void startWithTone(MeterFixture& f, double dbfs)
{
    f.open();
    f.choose(f.meter->sizeBox, "512");
    f.choose(f.meter->averagingBox, "Power");
    f.choose(f.meter->axisBox, "Linear");
    f.meter->blocksBox->setValue(2);
    f.startFrequency(f.form->RadioButton3);
    f.feedTone(1000, dbfs, 4);
}

// The main trace's level at bin k once it has settled near dbfs.
bool averageNear(MeterFixture& f, std::size_t k, double dbfs)
{
    const std::vector<double>& average = f.meter->plot->traces().average;
    return average.size() > k && near(dbOf(average[k]), dbfs, 0.5);
}

} // namespace

class MeterReferenceTest : public QObject {
    Q_OBJECT
private slots:
    void init() { closeLeftOverModals(); }
    void aKeptReferenceIsDrawnBesideTheLiveTraceUntilCleared();
    void theDifferenceIsTheLiveTraceLessTheReference();
    void aReferenceOfAnotherSizeIsPlacedByFrequency();
    void aReferenceIsSavedAndLoadedAndADamagedFileRefused();
};

void MeterReferenceTest::aKeptReferenceIsDrawnBesideTheLiveTraceUntilCleared()
{
    MeterFixture f;
    startWithTone(f, -6);
    QTRY_VERIFY(averageNear(f, 64, -6)); // 1000 Hz is bin 64 of 512 points at 8000 Hz
    QVERIFY(!action(f, "clearReferenceAction")->isEnabled());
    QVERIFY(!action(f, "saveReferenceAction")->isEnabled());
    QVERIFY(!action(f, "differenceAction")->isEnabled());
    QVERIFY(f.meter->plot->traces().reference.empty());

    action(f, "keepReferenceAction")->trigger();
    const std::vector<double> kept = f.meter->plot->traces().average;
    QCOMPARE(f.meter->plot->traces().reference, kept);
    QCOMPARE(f.meter->plot->traces().referenceBinHz, 15.625);
    QVERIFY(action(f, "clearReferenceAction")->isEnabled() && action(f, "differenceAction")->isEnabled());
    // Another tone: the live trace follows it, the reference stays.
    f.feedTone(2000, -20, 4);
    QTRY_VERIFY(averageNear(f, 128, -20));
    QVERIFY(dbOf(f.meter->plot->traces().average[64]) < -40);
    QCOMPARE(f.meter->plot->traces().reference, kept);
    QTRY_VERIFY2(f.meter->plot->accessibleDescription().contains(QStringLiteral("A reference is drawn beside it.")),
             qPrintable(f.meter->plot->accessibleDescription()));

    action(f, "clearReferenceAction")->trigger();
    QVERIFY(f.meter->plot->traces().reference.empty());
    QVERIFY(!action(f, "saveReferenceAction")->isEnabled());
}

void MeterReferenceTest::theDifferenceIsTheLiveTraceLessTheReference()
{
    MeterFixture f;
    startWithTone(f, -6);
    QTRY_VERIFY(averageNear(f, 64, -6));
    action(f, "keepReferenceAction")->trigger();
    f.feedTone(1000, -12, 4);
    QTRY_VERIFY(averageNear(f, 64, -12));
    const MeterPlot::Scale levels = f.meter->plot->scale();
    QCOMPARE(levels.rangeDb, 96.0);

    action(f, "differenceAction")->trigger();
    MeterPlot& plot = *f.meter->plot;
    QVERIFY(plot.scale().difference);
    QCOMPARE(plot.scale().rangeDb, 24.0); // ±12 dB at the 96 dB range
    // The tone 6 dB under its reference; the hold and the reference drawn apart are gone.
    QTRY_VERIFY(plot.traces().live.size() == 257 && near(dbOf(plot.traces().live[64]), -6, 0.3));
    QVERIFY(plot.traces().average.empty() && plot.traces().hold.empty() && plot.traces().reference.empty());
    // 0 dB halfway down the grid, +12 dB at its top.
    const double top = plot.placeOf(0, 12).y(), bottom = plot.placeOf(0, -12).y();
    QVERIFY(near(plot.placeOf(0, 0).y(), (top + bottom) / 2, 1e-9));
    // The crosshair reads the difference, in dB.
    const QPoint at = plot.placeOf(1000, 0).toPoint();
    QMouseEvent move(QEvent::MouseMove, at, plot.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&plot, &move);
    QTRY_VERIFY(!f.meter->cursorLabel->text().isEmpty());
    const QString level = f.meter->cursorLabel->text().section(QStringLiteral(", "), 1);
    QVERIFY2(level.endsWith(QStringLiteral(" dB")) && level.startsWith(QChar(0x2212)), qPrintable(level));
    QVERIFY2(f.meter->plot->accessibleDescription().startsWith(QStringLiteral("Difference")),
             qPrintable(f.meter->plot->accessibleDescription()));
    // The peak readout still reads the live trace, in dBFS.
    QTRY_VERIFY2(f.meter->peakLevelLabel->text().endsWith(QStringLiteral("dBFS")),
                 qPrintable(f.meter->peakLevelLabel->text()));

    // A narrower range narrows the difference too; cleared, the levels come back.
    f.choose(f.meter->rangeBox, "48 dB");
    QCOMPARE(plot.scale().rangeDb, 12.0);
    action(f, "clearReferenceAction")->trigger();
    QVERIFY(!plot.scale().difference);
    QCOMPARE(plot.scale().rangeDb, 48.0);
    QTRY_VERIFY(averageNear(f, 64, -12));
}

// Kept at 512 points, shown at 2048: the tone's bin reads the same level (the window's gain
// is divided out), so the difference there is 0 dB; between the reference's bins it is read
// between them.
void MeterReferenceTest::aReferenceOfAnotherSizeIsPlacedByFrequency()
{
    MeterFixture f;
    startWithTone(f, -6);
    QTRY_VERIFY(averageNear(f, 64, -6));
    action(f, "keepReferenceAction")->trigger();
    action(f, "differenceAction")->trigger();
    f.choose(f.meter->sizeBox, "2048");
    f.feedTone(1000, -6, 8);
    MeterPlot& plot = *f.meter->plot;
    QTRY_VERIFY(plot.traces().live.size() == 1025 && near(dbOf(plot.traces().live[256]), 0, 0.3));
    QCOMPARE(plot.traces().binHz, 3.90625);
}

void MeterReferenceTest::aReferenceIsSavedAndLoadedAndADamagedFileRefused()
{
    MeterFixture f;
    startWithTone(f, -6);
    QTRY_VERIFY(averageNear(f, 64, -6));
    action(f, "keepReferenceAction")->trigger();
    const std::vector<double> kept = f.meter->plot->traces().reference;
    auto* references = f.meter->findChild<ReferenceMenu*>();
    QVERIFY(references);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString saved = dir.filePath(QStringLiteral("reference.csv"));
    references->save(saved);
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    QVERIFY2(text.startsWith("# Quavera Meter\r\n# reference: the average\r\n# source: Built-in Microphone\r\n"),
             text.left(200).constData());
    QVERIFY(text.contains("\r\nFrequency (Hz),Reference (dBFS)\r\n0.000,"));
    QVERIFY(text.contains("\r\n1000.000,-6.0") || text.contains("\r\n1000.000,-5.9"));

    action(f, "clearReferenceAction")->trigger();
    QVERIFY(references->load(saved));
    const std::vector<double>& loaded = f.meter->plot->traces().reference;
    QCOMPARE(loaded.size(), kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k)
        QVERIFY2(near(dbOf(loaded[k]), dbOf(kept[k]), 0.005), qPrintable(QString::number(k)));
    // A view's export is a reference too: its average.
    const QString view = dir.filePath(QStringLiteral("view.csv"));
    f.meter->exportCsv(view);
    QVERIFY(references->load(view));
    QCOMPARE(f.meter->plot->traces().reference.size(), std::size_t(257));
    // The picture's caption says what the dashed line is, or that it shows the difference.
    for (const bool difference : {false, true}) {
        action(f, "differenceAction")->setChecked(difference);
        const QString png = dir.filePath(QStringLiteral("view.png"));
        f.meter->exportPng(png);
        const QString caption = QImage(png, "PNG").text(QStringLiteral("Description"));
        QVERIFY2(caption.contains(difference ? QStringLiteral("Shown as the difference from the reference, in dB")
                                             : QStringLiteral("The dashed line is the reference")),
                 qPrintable(caption));
    }
    action(f, "differenceAction")->setChecked(false);

    // A damaged file, and one that is not there: a message that says why, whose name's
    // control characters do not reach it; the reference there was stays.
    const std::vector<double> before = f.meter->plot->traces().reference;
    const QString damaged = dir.filePath(QStringLiteral("bad\x1b[2Jname.csv"));
    QFile bad(damaged);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("# Quavera Meter\r\nFrequency (Hz),Reference (dBFS)\r\n0.000,-50\r\n1.000,loud\r\n");
    bad.close();
    for (const auto& [name, reason] : {std::pair{damaged, QStringLiteral("Line 4 does not hold one number for each column.")},
                                       std::pair{dir.filePath(QStringLiteral("none.csv")), QString()}}) {
        QString said;
        Qt::TextFormat format = Qt::RichText;
        ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box) {
                said = box->text();
                format = box->textFormat();
            }
            modal->close();
        });
        QVERIFY(!references->load(name));
        QVERIFY(answer.seen());
        QCOMPARE(format, Qt::PlainText);
        QVERIFY2(said.contains(QStringLiteral("was not loaded")) && said.contains(reason), qPrintable(said));
        for (const QChar c : said)
            QVERIFY2(c.unicode() >= 0x20, qPrintable(said));
        QCOMPARE(f.meter->plot->traces().reference, before);
    }
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::MeterReferenceTest)
#include "MeterReferenceTest.moc"
