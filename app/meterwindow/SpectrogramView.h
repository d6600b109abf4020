#pragma once
// The measuring window's spectrogram: level as colour over frequency (across, on the spectrum
// view's axis) and time (down, the newest frame at the top, a row of pixels a frame), from
// analysis/meter's Spectrogram; its colours, columns and time axis from display/meter/SpectrogramPicture.
// Beside the picture: the colour map, the floor and span of its colours, a scroll bar through
// the history (the picture stays where it is put while recording goes on, until Live), and
// what lies under the mouse as a label a screen reader reads.
//
// New frames repaint the picture at most once a refresh of the screen (RefreshPacer), and
// only the part that moves; nothing repaints while no frame comes. On X the picture's grid is
// a native window of its own (PictureWindow) that the server scrolls: a frame sends it its
// row, and only the time labels beside it are painted again.

#include "app/meterwindow/PictureWindow.h"
#include "app/meterwindow/PlotColours.h"
#include "analysis/meter/Spectrogram.h"
#include "display/meter/ColourMaps.h"
#include "display/meter/FrequencySpan.h"
#include "display/meter/SpectrogramPicture.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QComboBox;
class QPainter;
class QLabel;
class QPushButton;
class QScrollBar;
class QSpinBox;

namespace quavera {

class RefreshPacer;

// The picture alone, with its axes and colour legend.
class SpectrogramPicture : public QWidget {
    Q_OBJECT
public:
    struct Look {
        meter::ColourMap map = meter::ColourMap::Viridis;
        meter::ColourScale colours;
        bool logarithmic = true;
        // The spectrum's span (none: the whole band), so that the two line up.
        std::optional<meter::FrequencySpan> span;
        bool operator==(const Look&) const = default;
    };
    // What lies under the mouse.
    struct Point {
        double seconds;
        double frequencyHz;
        double levelDb;
    };

    SpectrogramPicture(const meter::Spectrogram& spectrogram, QWidget* parent = nullptr);
    ~SpectrogramPicture() override;

    void setLook(const Look& look);
    const Look& look() const { return look_; }
    meter::HistoryScroll& scroll() { return scroll_; }
    // Frames the picture has rows for.
    int rows() const;
    meter::ShownFrames shown() const { return scroll_.shown(spectrogram_.history(), rows()); }
    // The frequencies across the picture.
    meter::FrequencyAxis frequencyAxis() const;
    std::optional<Point> pointed() const { return pointed_; }
    // Frames came or went (or the history started afresh): the picture shows them at its
    // next paint; a history started afresh is drawn anew.
    void framesChanged(bool restarted);
    // A narrow widget (the history's scroll bar) in the right margin beside the picture, so
    // that the picture's frequency axis spans what the spectrum view's does.
    void setSideBar(QWidget* bar);
    // Reads again what lies under a resting mouse (new frames pass under it).
    void repoint();

    QSize sizeHint() const override { return {720, 380}; }
    QSize minimumSizeHint() const override { return {360, 200}; }

signals:
    void pointedChanged();
    // The wheel or a key asks to move through the history by frames (negative: back).
    void scrollRequested(std::int64_t frames);
    // A new picture was handed to the screen (painted, or sent to the picture's own window).
    void pictureShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF grid() const;
    QRect movingArea() const;
    QSize gridPixels() const;
    void paintBackground();
    // The ring's size and the columns' bins for the picture as it is now; false when the
    // ring must be made afresh.
    bool fitRing();
    // The ring made afresh from the frames shown now.
    void paintRing();
    // The frames come since the ring's end, a row each (or the ring made afresh for many).
    void advanceRing();
    void paintFrameRow(std::uint64_t frame, int row);
    // The ring as the frames shown now are: made afresh, or the new frames added.
    void bringRingUpToDate();
    // The ring to the picture's own window: the rows written since, and the crosshair.
    void presentRing();
    // Everything painted again: the margins and the picture.
    void repaintAll();
    // The time labels left of the grid, in a window of their own beside the picture's.
    QRect labelStrip() const;
    void drawTimeLabels(QPainter& painter) const;
    // The time label `text`, its pixels kept for as long as the font and colours are.
    const QImage& timeLabel(const QString& text) const;
    const PlotColours& plotColours() const;
    // The strip's margins and labels, as the picture shows them.
    void drawLabelStrip(QPainter& painter);
    void presentLabels();
    // A new picture: the ring's new rows and the labels that move with them.
    void presentAll();
    bool windowsShown() const;
    void drawRingRows(QPainter& painter, int first, int end) const;
    // The ring's rows within region (and the crosshair over them), as Qt paints them.
    void drawPicture(QPainter& painter, const QRegion& region) const;
    // The picture's pixels: the grid, in whole device pixels.
    QRect pictureRect() const;
    void point(std::optional<QPointF> at);

    const meter::Spectrogram& spectrogram_;
    meter::HistoryScroll scroll_;
    Look look_;
    std::array<std::uint32_t, 256> colours_{};
    meter::ColumnBins columns_;
    QImage background_;
    // The picture's rows as a ring: ringTop_ holds the newest shown frame, ringEnd_ - 1.
    QImage ring_;
    int ringTop_ = 0;
    std::uint64_t ringEnd_ = 0;
    bool ringStale_ = true;
    int rowsWritten_ = 0; // into the ring since it was last presented
    // Where the platform has them; children of the top-level window, which may go first.
    QPointer<PictureWindow> window_;
    QPointer<PictureWindow> labelsWindow_;
    QImage labelsImage_;
    struct TimeLabel {
        QString text;
        QImage image;
    };
    mutable std::vector<TimeLabel> timeLabels_;
    mutable std::optional<PlotColours> plotColours_; // the palette's, for as long as it holds
    bool windowTried_ = false;
    std::optional<QPointF> mouse_;
    std::optional<Point> pointed_;
    QWidget* sideBar_ = nullptr;
};

class SpectrogramView : public QWidget {
    Q_OBJECT
public:
    explicit SpectrogramView(QWidget* parent = nullptr);
    ~SpectrogramView() override;

    // What the recording is and how it is analysed; a new rate, size or channel count starts
    // afresh.
    void setAnalysis(double sampleRateHz, int transformSize, meter::WindowFunction window, int channels = 1);
    void setLogarithmic(bool logarithmic);
    void setFrequencySpan(std::optional<meter::FrequencySpan> span);
    void setFrozen(bool frozen);
    void shareTransforms(meter::SharedTransforms& shared) { spectrogram_->shareTransforms(&shared); }
    // Nothing recorded yet.
    void reset();
    // One recorded block of interleaved channels: 8-bit unsigned or 32-bit float.
    void takeBlock(std::span<const std::uint8_t> block);
    void takeFloatBlock(std::span<const float> block);

    const meter::Spectrogram& spectrogram() const { return *spectrogram_; }
    SpectrogramPicture& picture() { return *picture_; }

    // The shown part: the picture with its axes as PNG, its levels as CSV (time, frequency,
    // level). What fails raises, for the application's error box.
    void exportPng(const QString& fileName);
    void exportCsv(const QString& fileName, const std::string& sourceDescription);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void applyLook();
    void refresh();
    void refreshScrollBar();
    void refreshReadout();
    void scrollTo(int value);
    void framesMayHaveCome(std::uint64_t before);

    std::unique_ptr<meter::Spectrogram> spectrogram_;
    SpectrogramPicture* picture_;
    QScrollBar* scrollBar_;
    QComboBox* mapBox_;
    QSpinBox* floorBox_;
    QComboBox* spanBox_;
    QPushButton* liveButton_;
    QLabel* readout_;
    RefreshPacer* pacer_;
    bool restarted_ = true;
    // The readout under a resting mouse follows new frames a few times a second, readable.
    QTimer readoutTimer_;
    QTimer barTimer_;
};

} // namespace quavera
