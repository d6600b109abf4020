// Where the measuring window stands as it grows, on a 1920 x 1080 screen (the test's
// offscreen screen, tests/app/meterwindow/screen-1920x1080.json).
#include "tests/app/meterwindow/MeterFixture.h"
#include "tests/support/TestMain.h"

#include <QDockWidget>
#include <QScreen>

namespace quavera::test {

class MeterPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void aPanelShownKeepsTheWindowOnItsScreen();
};

// The distortion panel shown beside the plot widens the window where it stands; a window
// that lay wholly on its screen stays on it (nothing else holds it there without a window
// manager), moved the least. One its user put partly off the screen is left where it was.
void MeterPlacementTest::aPanelShownKeepsTheWindowOnItsScreen()
{
    MeterFixture f;
    f.open();
    auto* dock = f.meter->findChild<QDockWidget*>(QStringLiteral("distortionDock"));
    const QRect room = f.meter->screen()->availableGeometry();
    // At the screen's right edge, 40 px below its top.
    const QSize narrow = f.meter->frameGeometry().size();
    f.meter->move(room.right() + 1 - narrow.width(), room.top() + 40);
    QTRY_COMPARE(f.meter->frameGeometry().right(), room.right());
    dock->toggleViewAction()->trigger();
    QTRY_VERIFY(dock->isVisible());
    QTRY_VERIFY(f.meter->frameGeometry().width() > narrow.width());
    QTRY_VERIFY2(room.contains(f.meter->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(f.meter->frameGeometry().x()).arg(f.meter->frameGeometry().y())
                                .arg(f.meter->frameGeometry().width()).arg(f.meter->frameGeometry().height())));
    // Moved sideways only, its right edge on the screen's.
    QCOMPARE(f.meter->frameGeometry().right(), room.right());
    QCOMPARE(f.meter->frameGeometry().top(), room.top() + 40);

    dock->toggleViewAction()->trigger();
    QTRY_VERIFY(!dock->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    f.meter->resize(f.meter->minimumSizeHint());
    const QPoint partlyOff(room.right() + 1 - f.meter->frameGeometry().width() / 2, room.top() + 40);
    f.meter->move(partlyOff);
    QTRY_COMPARE(f.meter->frameGeometry().topLeft(), partlyOff);
    const int before = f.meter->frameGeometry().width();
    dock->toggleViewAction()->trigger();
    QTRY_VERIFY(f.meter->frameGeometry().width() > before);
    QCOMPARE(f.meter->frameGeometry().topLeft(), partlyOff);
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::MeterPlacementTest)

#include "MeterPlacementTest.moc"
