/*
 * Declares the Qt Test object for the main window. Qt Test finds the private slots through the
 * meta-object and runs them in the order declared. A slot ending in _data is no test: it fills the
 * rows with which the slot of the same name is then run, once for each.
 */
#pragma once
#include <QObject>

namespace quavera::test {

// The main window on the simulated driver.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function, and again before each data row.
    void init();
    void startUpState();
    void layoutFollowsTheFormDescription();
    void tabOrderVisitsTheSelectedButtonOfEachGroup();
    void captionsFollowRateAndMode_data();
    void captionsFollowRateAndMode();
    void timeCaptionWritesLowerCaseMs();
    void startHandsTheBlockLengthAndRateToTheComponent_data();
    void startHandsTheBlockLengthAndRateToTheComponent();
    void startLocksAndStopFreesTheOptionButtons();
    void zeroAndMaxFollowTheModeOfEachStart();
    void timeBlocksArePlottedAndRetained();
    void frequencyBlocksArePlottedAsASpectrum();
    void aSpectrumBlockCutShortCountsItsMissingSamplesAsSilence();
    void everyBlockFirstRepaintsWhatIsPending();
    void aBlockArrivingWhileBusyIsDropped();
    void lastDataIsKeptAcrossStop();
    void cursorMoves_data();
    void cursorMoves();
    void aTypedPositionBeyond32BitsShowsTheErrorBox();
    void aboutOpensTheAboutBoxModally();
    void exitWhileRecordingClosesTheWindowAndTheDevice_data();
    void exitWhileRecordingClosesTheWindowAndTheDevice();
};

} // namespace quavera::test
