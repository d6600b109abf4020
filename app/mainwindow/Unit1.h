#pragma once
// The main window: the plot with its axis labels and cursor readout, the display-mode,
// sample-window and sampling-rate buttons, "Start" and "Stop", the menu and the capture
// component. Its handlers drive recording, send every recorded block to the waveform plot
// or the spectrum, and move the measurement cursor.

#include "analysis/AnalysisState.h"
#include "analysis/Rates.h"
#include "app/mainwindow/wheel/mswheel.h"
#include "capture/EnhWave.h"
#include "platform/standin/savedialog/SaveDialog.h"
#include "platform/standin/vcl/Form.h"

#include "ui_Unit1.h"

#include <QKeyEvent>
#include <QList>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace quavera {

class WaveInDriver;

// One button of the "Sampling Rate" group and the rate it chooses.
struct RateChoice {
    const char* button;        // object name of the choice's button
    std::int32_t hz;           // its rate of kSamplingRates
};

inline constexpr RateChoice kRateChoices[] = {
    {"RadioButton8", 2000},
    {"RadioButton7", 4000},
    {"RadioButton3", 8000},
    {"RadioButton5", 11025},
    {"RadioButton4", 22050},
    {"RadioButton6", 44100},
};

class TForm1 : public TForm, public Ui::Form1 {
    Q_OBJECT
public:
    // The driver records for WaveIn and must outlive the window.
    explicit TForm1(WaveInDriver& driver, QWidget* parent = nullptr);
    ~TForm1() override;

    TEnhWaveIn* WaveIn;
    TSaveDialog* SaveDialog1;
    tmswheel* tmswheel1;

    // The analysis state: the handlers below read and write it; the plots, the spectrum
    // and the cursor arithmetic are handed what they need of it.
    AnalysisState analysis;

    void FormCreate(QObject* Sender);
    void BTOpenClick(QObject* Sender);
    void BTCloseClick(QObject* Sender);
    void WaveInData(QObject* sender, char* data, std::int32_t size);
    void RadioButton3Click(QObject* Sender);
    void RadioButton4Click(QObject* Sender);
    void RadioButton5Click(QObject* Sender);
    void RadioButton6Click(QObject* Sender);
    void RadioButton7Click(QObject* Sender);
    void RadioButton8Click(QObject* Sender);
    void RadioButton1Click(QObject* Sender);
    void RadioButton2Click(QObject* Sender);
    void Exit1Click(QObject* Sender);
    void SpinEdit1Change(QObject* Sender);
    void Edit1KeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void About1Click(QObject* Sender);
    void SaveSpectrum1Click(QObject* Sender);
    void tmswheel1WheelEvent(std::int32_t zdelta, std::int32_t xpos, std::int32_t ypos,
                             std::int32_t ScrollLines);

    // The spectrum of one block into DataRe, drawn; Busy is set meanwhile.
    void FreqCalc(QObject* sender, const char* data, std::int32_t size);
    // The spectrum held in values, drawn with the cursor; Busy is left alone.
    void Draw(const SpectrumArray& values);
    // The waveform of one block, drawn with its grid and the cursor; Busy is set meanwhile.
    void TimeCalc(QObject* sender, const std::uint8_t* data, std::int32_t size);

    // The bytes of every block WaveInData dropped because a plot was under way, over the
    // window's life: what the window lost of the recording without the driver knowing.
    std::uint64_t DroppedBytes() const { return droppedBytes_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyRate(const SamplingRate& rate, QObject* Sender);
    void connectRate(QRadioButton* button, void (TForm1::*handler)(QObject*));
    void connectHandlers();
    void setOptionButtonsEnabled(bool enabled);
    // Draws the last plot again, as the selected display shows it.
    void redraw(QObject* Sender);
    // The whole number under the right end of the plot's axis.
    std::int32_t fullScale() const;
    // What screen readers are told: the readout's unit, and the plot's name and description.
    void describeForAssistiveTools();
    void nameThePlot();
    bool plotShowsSpectrum() const;

    // A spectrum block cut short, filled up with silence to the length the spectrum reads.
    std::array<std::uint8_t, kLongestSpectrumBlockBytes> filledBlock_{};
    // The keys whose press went to Edit1 (or moved the focus into it) and are not released
    // yet: only their releases run Edit1KeyUp.
    QSet<int> keysDownInEdit1_;
    std::uint64_t droppedBytes_ = 0;
    // The kind of plot drawn last; none before the first.
    enum class PlotKind { Waveform, Spectrum };
    std::optional<PlotKind> drawn_;
    std::optional<bool> namedSpectrum_; // the kind of plot the surface was last named for
};

// The widgets that make up the plot area, where the plot's right-click menu opens: the
// surface, the start-up picture over it and its label.
inline QList<QWidget*> PlotArea(TForm1& form)
{
    return {form.wave, form.Image1, form.Label9};
}

// The main window of the running program.
inline TForm1* Form1 = nullptr;

} // namespace quavera
