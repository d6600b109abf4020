// The spectrogram view on its own: what its pixels and its readout say of a known tone, its
// colours, looking back through the history while frames arrive, freeze, its repaints and
// its exports.
#include "app/meterwindow/SpectrogramView.h"

#include "base/file/ReplaceFile.h"
#include "tests/support/PaintCounter.h"
#include "tests/support/TestMain.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>
#include <vector>

namespace quavera::test {

namespace {

// 8000 Hz, 512 points: bins of 15.625 Hz, a frame every 128 samples (62.5 a second).
constexpr double kRate = 8000;

// count samples of a sine at hz and dbfs (0 dBFS: 127.5 steps around 128), from sample `from`.
std::vector<std::uint8_t> tone(double hz, double dbfs, int count, long from = 0)
{
    std::vector<std::uint8_t> block(static_cast<std::size_t>(count));
    const double a = 127.5 * std::pow(10, dbfs / 20);
    for (int i = 0; i < count; ++i)
        block[std::size_t(i)] = std::uint8_t(std::clamp(
            std::lround(128 + a * std::sin(2 * std::numbers::pi * hz * double(from + i) / kRate + 0.3)), 0L, 255L));
    return block;
}

struct ViewFixture {
    SpectrogramView view;
    ViewFixture()
    {
        view.resize(800, 520);
        view.setAnalysis(kRate, 512, meter::WindowFunction::Hann);
        view.setLogarithmic(false);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    SpectrogramPicture& picture() { return view.picture(); }
    QLabel* readout() { return view.findChild<QLabel*>(QStringLiteral("spectrogramCursorLabel")); }
    // The picture as painted, in its own pixels.
    QImage shot() { return picture().grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Where a frequency lies across the picture and the middle of the row `row` frames below
    // the newest.
    QPoint at(double hz, int row = 0)
    {
        const double x = picture().frequencyAxis().xOf(hz);
        return QPoint(int(std::floor(x)), 10 + row);
    }
};

QRgb viridis(int entry)
{
    const meter::Rgb c = meter::colourTable(meter::ColourMap::Viridis)[std::size_t(entry)];
    return qRgb(c.r, c.g, c.b);
}

} // namespace

class SpectrogramViewTest : public QObject {
    Q_OBJECT
private slots:
    void theToneShowsInItsColourAndUnderTheMouse();
    void colourMapFloorAndSpanRecolourThePicture();
    void looksBackWhileRecordingGoesOnUntilLive();
    void freezeStopsThePicture();
    void repaintsOnlyForNewFramesAtMostOnceARefresh();
    void readoutFollowsTheLocale();
    void exportsTheShownPart();
};

void SpectrogramViewTest::theToneShowsInItsColourAndUnderTheMouse()
{
    ViewFixture f;
    // 1000 Hz (bin 64) at -6.02 dBFS, 1 s: 62 frames.
    f.view.takeBlock(tone(1000, -6.0206, 8000));
    QCOMPARE(f.view.spectrogram().framesAnalysed(), 62u);
    QTRY_COMPARE(f.shot().pixel(f.at(1000)), viridis(240)); // -6 dBFS of -96 .. 0: entry 240
    // Frame 3, the first whose 512 samples are all tone, 58 rows down (the first three begin
    // with the silence before the recording).
    QCOMPARE(f.shot().pixel(f.at(1000, 58)), viridis(240));
    QCOMPARE(f.shot().pixel(f.at(1500)), viridis(0));       // nothing there
    QCOMPARE(f.shot().pixel(f.at(1000, 62)), qRgb(96, 96, 96)); // below the history: no frame

    QTest::mouseMove(&f.picture(), f.at(1000, 30));
    QTRY_VERIFY(f.picture().pointed().has_value());
    // Frame 31 of 62 (row 30 under the newest, 61): it ends 32 hops in, at 0.512 s.
    const QString text = f.readout()->text();
    QVERIFY2(text.startsWith(QStringLiteral("0.51 s, ")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral(", \u22126.0 dBFS")), qPrintable(text));
    const double hz = text.section(QStringLiteral(", "), 1, 1).section(QLatin1Char(' '), 0, 0).toDouble();
    QVERIFY2(std::abs(hz - 1000) < 10, qPrintable(text)); // within a pixel column (about 5.7 Hz)
    QTest::mouseMove(&f.picture(), QPoint(5, 5));
    QTRY_VERIFY(f.readout()->text().isEmpty());
}

void SpectrogramViewTest::colourMapFloorAndSpanRecolourThePicture()
{
    ViewFixture f;
    f.view.takeBlock(tone(1000, -6.0206, 4000));
    auto* map = f.view.findChild<QComboBox*>(QStringLiteral("colourMapBox"));
    auto* floor = f.view.findChild<QSpinBox*>(QStringLiteral("colourFloorBox"));
    auto* span = f.view.findChild<QComboBox*>(QStringLiteral("colourSpanBox"));
    struct Case {
        int map;       // 0 viridis, 1 grey
        int floorDb;
        int span;      // index: 48, 72, 96, 120, 144, 160 dB
        int entry;     // that -6 dBFS stands for
    };
    const Case cases[] = {
        {1, -96, 2, 240},
        {0, -30, 0, 128},  // -6 is 24 dB over -30 of 48
        {0, -48, 0, 224},  // 42 of 48
        {0, -10, 0, 21},   // 4 of 48: 21.3
        {1, -160, 5, 246}, // 154 of 160: 246.4
        {0, 0, 2, 0},      // under the floor
    };
    for (const Case& c : cases) {
        map->setCurrentIndex(c.map);
        floor->setValue(c.floorDb);
        span->setCurrentIndex(c.span);
        const QRgb expected = c.map == 1 ? qRgb(c.entry, c.entry, c.entry) : viridis(c.entry);
        QTRY_COMPARE(f.shot().pixel(f.at(1000)), expected);
    }
}

void SpectrogramViewTest::looksBackWhileRecordingGoesOnUntilLive()
{
    ViewFixture f;
    long sample = 0;
    const auto record = [&](double hz, int count) {
        f.view.takeBlock(tone(hz, -6, count, sample));
        sample += count;
    };
    const int rows = f.picture().rows();
    QVERIFY(rows > 100);
    record(1000, 128 * 2000); // 2000 frames of 1000 Hz
    auto* live = f.view.findChild<QPushButton*>(QStringLiteral("liveButton"));
    auto* bar = f.view.findChild<QScrollBar*>(QStringLiteral("historyBar"));
    QTRY_COMPARE(bar->maximum(), 2000 - rows);
    QVERIFY(!live->isEnabled());
    f.picture().setFocus();
    QTest::keyClick(&f.picture(), Qt::Key_PageDown); // a picture further back
    QCOMPARE(f.picture().shown().end, std::uint64_t(2000 - rows));
    QVERIFY(live->isEnabled());
    record(3000, 128 * 300); // recording goes on: 300 frames of 3000 Hz
    QTest::qWait(50);
    QCOMPARE(f.picture().shown().end, std::uint64_t(2000 - rows));
    QCOMPARE(f.shot().pixel(f.at(1000)), viridis(240));
    QTRY_COMPARE(bar->value(), 300 + rows); // the newest are 300 + a page above
    QTest::keyClick(&f.picture(), Qt::Key_End); // the oldest
    QCOMPARE(f.picture().shown().first, 0u);
    bar->setValue(0); // the bar back to the top: the newest
    QVERIFY(f.picture().scroll().following());
    QTest::keyClick(&f.picture(), Qt::Key_PageDown);
    QVERIFY(!f.picture().scroll().following());
    QTest::mouseClick(live, Qt::LeftButton);
    QVERIFY(f.picture().scroll().following());
    QCOMPARE(f.picture().shown().end, 2300u);
    QTRY_COMPARE(f.shot().pixel(f.at(3000)), viridis(240));
    QVERIFY(f.shot().pixel(f.at(1000)) != viridis(240));
}

void SpectrogramViewTest::freezeStopsThePicture()
{
    ViewFixture f;
    f.view.takeBlock(tone(1000, -6, 1280));
    QCOMPARE(f.view.spectrogram().framesAnalysed(), 10u);
    f.view.setFrozen(true);
    f.view.takeBlock(tone(2000, -6, 1280, 1280));
    QCOMPARE(f.view.spectrogram().framesAnalysed(), 10u);
    QTRY_COMPARE(f.shot().pixel(f.at(1000)), viridis(240));
    QVERIFY(f.shot().pixel(f.at(2000)) != viridis(240));
    f.view.setFrozen(false);
    f.view.takeBlock(tone(2000, -6, 1280, 2560));
    QCOMPARE(f.view.spectrogram().framesAnalysed(), 20u);
    QTRY_COMPARE(f.shot().pixel(f.at(2000)), viridis(240));
}

void SpectrogramViewTest::repaintsOnlyForNewFramesAtMostOnceARefresh()
{
    ViewFixture f;
    PaintCounter counter;
    f.picture().installEventFilter(&counter);
    QTest::qWait(100);
    counter.paints = 0;
    QTest::qWait(400);
    QCOMPARE(counter.paints, 0); // nothing new, nothing painted
    // A frame every 2 ms for 600 ms (eight times a 60 Hz screen's pace).
    QElapsedTimer clock;
    clock.start();
    long sample = 0;
    while (clock.elapsed() < 600) {
        f.view.takeBlock(tone(1000, -6, 128, sample));
        sample += 128;
        QTest::qWait(2);
    }
    const qint64 elapsed = clock.elapsed();
    QTest::qWait(40);
    const int paints = counter.paints;
    QVERIFY2(paints <= int(elapsed / (1000.0 / 60)) + 2, qPrintable(QString::number(paints)));
    QVERIFY2(paints >= 10, qPrintable(QString::number(paints)));
    counter.paints = 0;
    QTest::qWait(300);
    QCOMPARE(counter.paints, 0);
}

void SpectrogramViewTest::readoutFollowsTheLocale()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        ViewFixture f;
        f.view.takeBlock(tone(1000, -6.0206, 8000));
        QTest::mouseMove(&f.picture(), f.at(1000, 30));
        QTRY_VERIFY(f.picture().pointed().has_value());
        const QString text = f.readout()->text();
        QVERIFY2(text.startsWith(QStringLiteral("0,51 s, ")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(", \u22126,0 dBFS")), qPrintable(text));
        QVERIFY2(text.section(QStringLiteral(", "), 1, 1).contains(QLatin1Char(',')), qPrintable(text));
    }
    QLocale::setDefault(before);
}

void SpectrogramViewTest::exportsTheShownPart()
{
    ViewFixture f;
    f.view.takeBlock(tone(1000, -6.0206, 1280));
    QTRY_COMPARE(f.shot().pixel(f.at(1000)), viridis(240));
    QTemporaryDir dir;
    const QString csvName = dir.filePath(QStringLiteral("levels.csv"));
    f.view.exportCsv(csvName, "Test tone");
    QFile csv(csvName);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral("# Quavera Meter spectrogram"));
    QCOMPARE(lines.value(1), QStringLiteral("# source: Test tone"));
    QCOMPARE(lines.value(6), QStringLiteral("Time (s),Frequency (Hz),Level (dBFS)"));
    // 10 frames of 257 bins (0 to 4000 Hz on the linear axis); the newest frame last.
    QCOMPARE(lines.size(), 7 + 10 * 257);
    QVERIFY(lines.contains(QStringLiteral("0.1600,1000.000,-6.00")));
    QCOMPARE(lines.last().section(QLatin1Char(','), 0, 1), QStringLiteral("0.1600,4000.000"));

    const QString pngName = dir.filePath(QStringLiteral("picture.png"));
    f.view.exportPng(pngName);
    const QImage png(pngName);
    QCOMPARE(png.size(), f.picture().size() * f.picture().devicePixelRatioF());
    QCOMPARE(png.convertToFormat(QImage::Format_RGB32).pixel(f.at(1000)), viridis(240));
    // A folder that is not there: the error the application's box shows, and nothing left.
    QVERIFY_THROWS_EXCEPTION(EInOutError, f.view.exportCsv(dir.filePath(QStringLiteral("none/levels.csv")), ""));
    QVERIFY_THROWS_EXCEPTION(EInOutError, f.view.exportPng(dir.filePath(QStringLiteral("none/picture.png"))));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::SpectrogramViewTest)

#include "SpectrogramViewTest.moc"
