#pragma once
// The measuring window: a second top-level window beside the main one, fed every block the
// capture component delivers (through a CaptureTap after the main window's own handler).
// It shows the spectrum in dBFS over a transform of 512 to 65536 samples, with a chosen
// window function, averaging, peak hold and freeze; the strongest peak's frequency, level
// and note; what lies under the mouse; and a status line: what is being recorded at what
// rate, and whether the server answers, audio arrives, audio was lost or clipped. It saves
// its view as CSV and its plot as PNG. Under the spectrum, or in its place, a spectrogram
// with its history (SpectrogramView). Its numbers and texts come from analysis/meter.
//
// It knows nothing of the main window but its place on the screen: the blocks come from a
// tap on the capture component, the bytes the main window dropped from what it is given to
// ask, the lost bytes from the driver, the sources from the directory. Closing it leaves the program running; it never keeps the
// program running once the main window has closed.

#include "app/shared/CaptureTap.h"
#include "app/shared/OutsideText.h"
#include "app/meterwindow/MeterPlot.h"
#include "analysis/meter/MeterRules.h"
#include "analysis/meter/SpectrumAnalyser.h"
#include "platform/backend/FloatCapture.h"
#include "platform/backend/SourceDirectory.h"

#include "ui_MeterWindow.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QScreen;

namespace quavera {

class DistortionPanel;
class MeterArrangement;
class MeterInputControls;
class PlotMarkers;
class PlotZoom;
class ReferenceMenu;
class RefreshPacer;
class SpectrogramView;
class TEnhWaveIn;
class WaveInDriver;

// With a float capture, the window records on its own, while it is shown and its Run is on:
// the source the main window records (or one chosen in the window) in 32-bit float at the
// source's rate, every channel; its "8-bit" input shows the main window's blocks instead.
class MeterWindow : public QMainWindow, public CaptureListener, public FloatCaptureListener, public Ui::MeterWindow {
    Q_OBJECT
public:
    // The bytes of the blocks the capture component delivered that the main window dropped.
    using DroppedBytes = std::function<std::uint64_t()>;

    // The window taps capture, the main window's capture component, and opens beside
    // mainWindow; they, the driver and the directory must outlive it.
    // floatCapture, when given, must outlive the window too.
    MeterWindow(TEnhWaveIn& capture, const QWidget& mainWindow, DroppedBytes droppedBytes,
                WaveInDriver& driver, SourceDirectory& directory, FloatCapture* floatCapture = nullptr,
                QWidget* parent = nullptr);
    ~MeterWindow() override;

    // Shows the window, or brings it to the front when it is shown already.
    void open();
    // Puts the window's frame at position, instead of beside the main window at its first
    // open: moved, and shrunk where it must, the least that lays it on the screen holding
    // most of it.
    void restorePlacement(QPoint position);
    // Takes a size kept from an earlier run where its controls fit it, laid out wide or else
    // narrow (as the window was beside the main window on a small screen); false where they
    // fit it neither way.
    bool restoreSize(QSize size);

    // Write the view as CSV text (every bin's level, average and hold, after lines naming
    // the settings) or the plot as a PNG picture with the settings and the readouts under it
    // (and as its description); what fails raises, for the application's error box.
    void exportCsv(const QString& fileName);
    void exportPng(const QString& fileName);

    // CaptureListener
    void recordingOpened(std::int32_t samplesPerSecond) override;
    void blockArrived(const std::uint8_t* bytes, std::size_t count) override;
    void recordingClosed() override;

    // FloatCaptureListener
    void floatStarted(const FloatFormat& format, const std::string& sourceName,
                      const std::string& sourceDescription) override;
    void floatFrames(std::span<const float> samples) override;
    void floatProblem(const std::string& why) override;

    MeterInputControls& inputControls() { return *inputControls_; }
    // The distortion panel, in a dock the View menu shows and hides.
    DistortionPanel& distortionPanel() { return *distortion_; }
    // The spectrum's span and top, set on the plot and in the View menu's Zoom.
    PlotZoom& zoom() { return *zoom_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeBesideTheMainWindow();
    // Its minimum size as its controls' layout now asks.
    void settleLayout();
    // What the window system adds around it (title bar, borders).
    QSize decorationSize() const;
    // Its frame moved, and shrunk where it must, the least that lays it on screen.
    void keepOnScreen(const QRect& frame, QSize decoration, const QScreen& screen);
    // The view as CSV text, for the export and the picture's caption.
    std::string csvText() const;
    void connectControls();
    void applySettings();
    void analyseGathered();
    void refreshView();
    void refreshReadouts();
    // The plot's description for screen readers, from what it shows now.
    void describePlotNow();
    void refreshStatus();
    void clearView(); // nothing of the last recording shown
    void addSpectrogram(QMenu& viewMenu);
    // The zoom's span and top to the plot and the spectrogram.
    void showZoom();
    // 0 the spectrum, 1 the spectrogram, 2 both.
    void showGraphs(int graphs);
    QString chooseExportFile(bool csv);
    void chooseExport(bool csv);
    // The window's own float recording runs while it is shown, its Run is on and its input
    // is float; else it ends on the server at once.
    void followRecording(bool shown);
    bool floatShown() const;
    // The analyser starts afresh for the input shown now: the float recording's format, or
    // the main window's rate, one channel.
    void restartAnalyser();
    double shownRate() const;
    // A source's description as the server gave it, also once it is gone; the name if none.
    std::string descriptionOf(const std::string& name) const;
    // The description of what is recorded, "" for an unknown default.
    std::string recordedDescription() const;

    const QWidget& mainWindow_;
    DroppedBytes droppedBytes_;
    WaveInDriver& driver_;
    SourceDirectory& directory_;
    SourceDirectory::ListenerId directoryListener_;
    CaptureTap tap_;

    // Made when the window is first shown: planning a transform takes a moment.
    std::unique_ptr<meter::SpectrumAnalyser> analyser_;

    // The recording, as the tap reports it.
    bool recording_ = false;
    bool serverAnswered_ = true; // at the directory's last change
    std::int32_t rate_ = 0;
    std::uint64_t lostAtStart_ = 0;    // the driver's lost bytes and the window's drops at the open
    std::uint64_t droppedAtStart_ = 0;
    std::uint64_t clippedSamples_ = 0; // samples at 0 or 255 since the open
    QElapsedTimer sinceBlock_;         // since the last block, or the open
    // The descriptions of every source seen, so that one gone can still be named.
    std::map<std::string, std::string> descriptions_;

    // The status line's parts, each a label of its own, hidden while it has nothing to say.
    OutsideTextLabel* sourceStatus_;
    OutsideTextLabel* alertStatus_;
    OutsideTextLabel* lostStatus_;
    OutsideTextLabel* clipStatus_;

    DistortionPanel* distortion_;
    // The channel the distortion panel measures: the one shown alone, else the first.
    int distortionChannel() const;
    // Tells the distortion panel which channel it measures.
    void nameDistortionChannel();

    // The window's own float recording, as the capture reports it.
    FloatCapture* floatCapture_;
    MeterInputControls* inputControls_;
    std::optional<std::string> floatAsked_;  // the source it was started with, while started
    std::optional<FloatFormat> floatFormat_; // while it records
    std::string floatDescription_;
    std::string floatProblem_;
    std::uint64_t floatClipped_ = 0;
    std::uint64_t floatLostAtStart_ = 0;
    QElapsedTimer sinceFloat_;

    // Recorded samples not yet analysed, the main window's blocks and the float recording's.
    meter::Gathering<std::uint8_t> gathering_;
    meter::Gathering<float> floatGathering_;
    // The spectrum's and the spectrogram's frames, transformed once where they are the same;
    // it counts the recording the views are given.
    meter::SharedTransforms sharedTransforms_;
    // The spectrum is hidden and its analysis moved on since its traces were made.
    bool viewBehind_ = false;
    void catchUpView();
    bool placed_ = false;
    std::unique_ptr<MeterArrangement> arrangement_;
    // The spectrum repaints at the screen's pace; the readouts and status line on a timer.
    RefreshPacer* viewPacer_ = nullptr;
    QTimer refresh_;
    SpectrogramView* spectrogram_ = nullptr;
    PlotZoom* zoom_ = nullptr;
    PlotMarkers* markers_ = nullptr;
    ReferenceMenu* references_ = nullptr;
    std::vector<QAction*> spectrogramExports_;
};

} // namespace quavera
