#pragma once
#include <QObject>

namespace quavera::test {

// What assistive tools are told of the class-library pieces, read through Qt's own
// accessibility interfaces (the AT-SPI view of the running program is tests/app/mainwindow/accessible-tree-test.sh).
class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void spinEditIsASpinButtonWithItsValueBoundsAndArrows();
    void spinButtonValueAndActionsActAsTheUserWould();
    void paintBoxIsAChartDescribedByItsOwner();
    void dialogFormsAreDialogsAndOtherFormsFrames();
};

} // namespace quavera::test
