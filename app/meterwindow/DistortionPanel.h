#pragma once
// The measuring window's distortion panel: the fundamental, THD, THD+N, SINAD, SNR, SFDR,
// ENOB and the table of harmonics of the tone the window hears. Its figures come from a
// transform of its own under the 7-term Blackman-Harris window, whatever window the view
// shows (their side lobes would be taken for noise), at the view's size and averaged as the
// view is; it transforms what came in since its last refresh, five times a second while
// it is shown, and nothing while hidden.

#include "analysis/meter/Distortion.h"
#include "analysis/meter/SpectrumAnalyser.h"
#include "display/meter/DistortionText.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quavera {

inline constexpr std::chrono::milliseconds kDistortionInterval{200};

class DistortionPanel : public QWidget {
    Q_OBJECT
public:
    explicit DistortionPanel(QWidget* parent = nullptr);
    ~DistortionPanel() override;

    // A new recording at this rate and in this format: the measurement starts afresh.
    void startRecording(double rateHz, meter::InputFormat format);
    // Samples as they come: interleaved float frames, of which `channel` is measured, or the
    // 8-bit stream's bytes. Kept until the next refresh while shown, dropped while hidden.
    void takeFloats(std::span<const float> frames, int channels, int channel);
    void takeBytes(std::span<const std::uint8_t> bytes);
    // The view's size and averaging; each starts the average afresh.
    void setTransformSize(int size);
    void setAveraging(const meter::Averaging& averaging);
    // Which channel of the input it measures, in words (with why, as its tooltip).
    void setChannel(const QString& channel, const QString& why);

    // The last refresh's figures (not found before the first or while no tone is heard).
    const meter::DistortionFigures& figures() const { return figures_; }
    // Transforms what came in and shows the figures; the panel's timer calls it.
    void refresh();

signals:
    // After each refresh, with figures() new.
    void figuresChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void makeAnalyser();
    void showReadouts(const meter::DistortionReadouts& readouts);
    // How long the figures look back: the transform, or the average's reach.
    double secondsMeasured() const;

    double rateHz_ = 48000;
    meter::InputFormat format_ = meter::InputFormat::Float32;
    int transformSize_ = 8192;
    meter::Averaging averaging_;
    std::unique_ptr<meter::SpectrumAnalyser> analyser_;
    std::vector<float> pending_;
    std::uint64_t pendingClipped_ = 0;
    double secondsSinceClip_ = 1e9;
    meter::DistortionFigures figures_;
    QTimer timer_;

    QComboBox* weighting_;
    QLabel* channel_;
    QLabel* fundamentalHz_;
    QLabel* fundamentalLevel_;
    QLabel* thd_;
    QLabel* thdn_;
    QLabel* sinad_;
    QLabel* snr_;
    QLabel* sfdr_;
    QLabel* enob_;
    QLabel* method_;
    QTableWidget* harmonics_;
};

} // namespace quavera
