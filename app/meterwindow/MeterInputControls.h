#pragma once
// The measuring window's row of input controls: what it records ("32-bit float" from the
// source itself, or "8-bit, as the main window records"), from which source, which channels
// it shows, and its own Run. The window reads them; this widget only holds and lays them out.

#include <QCheckBox>
#include <QComboBox>
#include <QWidget>

#include <string>
#include <vector>

namespace quavera {

struct AudioSource;

class MeterInputControls : public QWidget {
    Q_OBJECT
public:
    // The channel box's first two choices; then one for each channel.
    static constexpr int kAllChannels = 0;
    static constexpr int kMeanOfChannels = 1;

    // floatAvailable: whether the float recording can be chosen (else only the 8-bit feed).
    MeterInputControls(bool floatAvailable, QWidget* parent = nullptr);

    bool floatInput() const { return inputBox_->currentIndex() == 0 && inputBox_->isEnabled(); }
    bool running() const { return runBox_->isChecked(); }
    // The source chosen here; "" for the main window's.
    std::string sourceName() const;
    // kAllChannels, kMeanOfChannels, or 2 + the channel shown alone.
    int channelChoice() const { return channelBox_->currentIndex(); }

    // The sources to choose from, keeping the choice while its source is listed; while it
    // is not, the main window's is shown, and the choice again once its source is back.
    void setSources(const std::vector<AudioSource>& sources);
    // The channels of what records now (their names), keeping the choice where it still fits.
    void setChannels(const std::vector<std::string>& names);

    QComboBox* inputBox() const { return inputBox_; }
    QComboBox* sourceBox() const { return sourceBox_; }
    QComboBox* channelBox() const { return channelBox_; }
    QCheckBox* runBox() const { return runBox_; }

signals:
    // Input, source or Run changed: the recording must follow.
    void recordingChanged();
    // The channels shown changed.
    void channelsChanged();

private:
    QComboBox* inputBox_;
    QComboBox* sourceBox_;
    QComboBox* channelBox_;
    QCheckBox* runBox_;
    std::vector<std::string> channelNames_;
    QString wanted_; // the source the user chose here, "" for the main window's
};

} // namespace quavera
