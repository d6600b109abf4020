/*
 * Declares the Qt Test cases for the plot surface and its form. The test runner finds them as
 * private slots and calls them in the order declared; no case uses a window left by another.
 */
#pragma once
#include <QObject>

namespace quavera::test {

// The plot surface and the form it lies on.
class SurfaceTest : public QObject {
    Q_OBJECT
private slots:
    void aPlotReachesTheScreenAtOnce();
    void aRepaintOfTheWindowSystemShowsWhatLiesBeneath();
    void aPopupClosingShowsThePlotAgain();
    void whereNothingIsEverCoveredEveryRepaintShowsThePlot();
    void presentsKeepToOneARefreshAndShowTheLatestPicture();
    void picturesFasterThanTheRefreshArePresentedAsTheyComeWithoutATimer();
    void updatePaintsOnlyWhatIsPending();
    void updateWithNothingWaitingHandsTheWindowNothing();
    void handleIsCreatedOnRequestWithTheDefaultProcedure();
    void fontPixelSizesComeFromTheFormDescription();
};

} // namespace quavera::test
