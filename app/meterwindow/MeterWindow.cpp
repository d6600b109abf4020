#include "app/meterwindow/MeterWindow.h"

#include "app/shared/VersionText.h"
#include "base/file/ReplaceFile.h"
#include "display/meter/MeterCsv.h"
#include "display/meter/MeterStatus.h"
#include "analysis/meter/Readouts.h"
#include "capture/EnhWave.h"
#include "platform/standin/vcl/Application.h"
#include "platform/standin/vcl/ScreenCentring.h"
#include "platform/standin/wavein/WaveInDriver.h"

#include <QBuffer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QMessageBox>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace quavera {

namespace {

constexpr int kTransformSizes[] = {512, 1024, 2048, 4096, 8192};
constexpr double kRangesDb[] = {48, 72, 96};
// Every block is analysed (the average and the hold take them all), and the view shows
// the latest ten times a second: a picture of the plot costs about as much as the analysis
// of eight blocks, and the measuring window's whole cost stays under 1 % of a core. The
// readouts and the status line change about three times a second, slowly enough to read.
constexpr auto kViewInterval = std::chrono::milliseconds(100);
constexpr int kViewsPerStatus = 3;

// Numbers as a typesetter writes them: a true minus sign.
QString withMinus(QString text)
{
    return text.replace(QLatin1Char('-'), QChar(0x2212));
}

QString frequencyText(double hz)
{
    return QString::number(hz, 'f', hz < 1000 ? 2 : 1) + QStringLiteral(" Hz");
}

QString levelText(double db)
{
    if (db <= meter::kSilenceDb)
        return QStringLiteral("silence");
    return withMinus(QString::number(db, 'f', 1)) + QStringLiteral(" dBFS");
}

// A label's accessible name is its text unless one is set, and a label offers a screen reader
// nothing else to read: what the label is goes into the description, so that its figures stay
// in the name (and each change of text is announced).
QLabel* statusLabel(QStatusBar* bar, const char* name, const char* description)
{
    auto* label = new QLabel(bar);
    label->setObjectName(QLatin1String(name));
    label->setAccessibleDescription(QLatin1String(description));
    label->hide();
    bar->addWidget(label);
    return label;
}

void showText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

MeterWindow::MeterWindow(TEnhWaveIn& capture, const QWidget& mainWindow, DroppedBytes droppedBytes,
                         WaveInDriver& driver, SourceDirectory& directory, QWidget* parent)
    : QMainWindow(parent), mainWindow_(mainWindow), droppedBytes_(std::move(droppedBytes)), driver_(driver),
      directory_(directory),
      directoryListener_(directory.addChangeListener([this] { RunHandler([this] { refreshStatus(); }); })),
      tap_(capture, *this)
{
    setupUi(this);
    // Closing this window leaves the program to the main window; closing the main window
    // ends the program with this one still open.
    setAttribute(Qt::WA_QuitOnClose, false);
    // It opens beside the main window, not over it in the middle of the screen.
    setProperty(kPlacesItself, true);
    sizeBox->setCurrentIndex(3);
    rangeBox->setCurrentIndex(2);
    axisBox->setCurrentIndex(1);
    sourceStatus_ = statusLabel(statusLine, "sourceStatus", "Recording");
    alertStatus_ = statusLabel(statusLine, "alertStatus", "Audio");
    lostStatus_ = statusLabel(statusLine, "lostStatus", "Lost audio");
    clipStatus_ = statusLabel(statusLine, "clipStatus", "Clipping");
    connectControls();
    refresh_.setInterval(kViewInterval);
    connect(&refresh_, &QTimer::timeout, this, Guarded([this] {
        if (viewStale_)
            refreshView();
        if (++ticks_ % kViewsPerStatus == 0) {
            refreshReadouts();
            refreshStatus();
        }
    }));
    sinceBlock_.start();
    refreshStatus();
}

MeterWindow::~MeterWindow()
{
    directory_.removeChangeListener(directoryListener_);
}

void MeterWindow::connectControls()
{
    for (QComboBox* box : {sizeBox, windowBox, rangeBox, axisBox, averagingBox})
        connect(box, &QComboBox::currentIndexChanged, this, Guarded([this] { applySettings(); }));
    connect(timeConstantBox, &QDoubleSpinBox::valueChanged, this, Guarded([this] { applySettings(); }));
    connect(blocksBox, &QSpinBox::valueChanged, this, Guarded([this] { applySettings(); }));
    connect(holdBox, &QCheckBox::toggled, this, Guarded([this] { refreshView(); }));
    connect(resetHoldButton, &QPushButton::clicked, this, Guarded([this] {
        if (analyser_)
            analyser_->resetHold();
        refreshView();
    }));
    connect(freezeBox, &QCheckBox::toggled, this, Guarded([this] {
        if (analyser_)
            analyser_->setFrozen(freezeBox->isChecked());
    }));
    connect(plot, &MeterPlot::pointedChanged, this, Guarded([this] { refreshReadouts(); }));
    connect(exportCsvAction, &QAction::triggered, this, Guarded([this] { chooseExport(true); }));
    connect(exportPngAction, &QAction::triggered, this, Guarded([this] { chooseExport(false); }));
    connect(closeAction, &QAction::triggered, this, Guarded([this] { close(); }));
    connect(aboutAction, &QAction::triggered, this, Guarded([this] {
        // Plain text: the licence's address stands in angle brackets.
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About Quavera Meter"), VersionText().trimmed(),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.setIconPixmap(windowIcon().pixmap(64));
        box.exec();
    }));
}

void MeterWindow::open()
{
    if (!placed_) {
        // First beside the main window, where it leaves the main window in view: to its
        // right if the screen has room, else to its left, else over its right part.
        placed_ = true;
        const QRect main = mainWindow_.frameGeometry();
        const QRect screen = (mainWindow_.screen() ? mainWindow_.screen() : QGuiApplication::primaryScreen())->availableGeometry();
        const int gap = 8;
        int x = main.right() + 1 + gap;
        if (x + width() > screen.right() + 1)
            x = main.left() - gap - frameGeometry().width();
        if (x < screen.left())
            x = std::max(screen.left(), screen.right() + 1 - frameGeometry().width());
        const int y = std::clamp(main.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - frameGeometry().height()));
        move(x, y);
    }
    show();
    raise();
    activateWindow();
}

void MeterWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!analyser_)
        analyser_ = std::make_unique<meter::SpectrumAnalyser>(rate_ > 0 ? rate_ : 22050,
                                                              kTransformSizes[sizeBox->currentIndex()]);
    else if (rate_ > 0)
        analyser_->setSampleRate(rate_); // a Start while the window was closed may have changed it
    // What was recorded while the window was closed is not in the view.
    analyser_->reset();
    gathered_.clear();
    applySettings();
    refreshReadouts();
    refreshStatus();
    refresh_.start();
}

void MeterWindow::hideEvent(QHideEvent* event)
{
    refresh_.stop();
    QMainWindow::hideEvent(event);
}

void MeterWindow::applySettings()
{
    const int averagingMode = averagingBox->currentIndex();
    timeConstantBox->setEnabled(averagingMode == 1);
    blocksBox->setEnabled(averagingMode == 2);
    if (analyser_) {
        // What was gathered under the old settings goes into the history first.
        analyseGathered();
        analyser_->setTransformSize(kTransformSizes[sizeBox->currentIndex()]);
        analyser_->setWindow(meter::kWindowFunctions[windowBox->currentIndex()]);
        meter::Averaging averaging;
        averaging.mode = averagingMode == 0   ? meter::AveragingMode::Off
                         : averagingMode == 1 ? meter::AveragingMode::Exponential
                                              : meter::AveragingMode::Blocks;
        averaging.timeConstantSeconds = timeConstantBox->value();
        averaging.blocks = blocksBox->value();
        analyser_->setAveraging(averaging);
        analyser_->setFrozen(freezeBox->isChecked());
    }
    MeterPlot::Scale scale;
    scale.nyquistHz = (rate_ > 0 ? rate_ : (analyser_ ? analyser_->sampleRate() : 22050)) / 2.0;
    scale.logarithmic = axisBox->currentIndex() == 1;
    scale.rangeDb = kRangesDb[rangeBox->currentIndex()];
    plot->setScale(scale);
    refreshView();
}

void MeterWindow::recordingOpened(std::int32_t samplesPerSecond)
{
    recording_ = true;
    rate_ = samplesPerSecond;
    lostAtStart_ = driver_.lostBytes();
    droppedAtStart_ = droppedBytes_();
    clippedSamples_ = 0;
    sinceBlock_.start();
    // A new recording: nothing of the last one stays in the history, the average or the
    // hold (its end and this one's start would meet as a step, held as broadband leakage).
    if (analyser_) {
        analyser_->setSampleRate(samplesPerSecond);
        analyser_->reset();
        gathered_.clear();
        applySettings();
    }
    refreshStatus();
}

void MeterWindow::blockArrived(const std::uint8_t* bytes, std::size_t count)
{
    sinceBlock_.start();
    clippedSamples_ += meter::countClipped({bytes, count});
    if (!isVisible() || !analyser_ || analyser_->frozen())
        return;
    // A power average over N blocks takes every block as one; otherwise blocks are gathered
    // until a quarter of the transform is new (2048 samples of 8192): each sample still
    // enters four transforms, the view still changes more often than it is shown, and a
    // large transform costs a quarter of what one every block would.
    if (analyser_->averaging().mode == meter::AveragingMode::Blocks) {
        analyser_->takeBlock({bytes, count});
        viewStale_ = true;
        return;
    }
    gathered_.insert(gathered_.end(), bytes, bytes + count);
    if (gathered_.size() >= std::size_t(analyser_->transformSize() / 4))
        analyseGathered();
}

void MeterWindow::analyseGathered()
{
    if (gathered_.empty() || !analyser_)
        return;
    analyser_->takeBlock(gathered_);
    gathered_.clear();
    viewStale_ = true;
}

void MeterWindow::recordingClosed()
{
    // The recording's last samples are in the view too.
    if (!freezeBox->isChecked())
        analyseGathered();
    recording_ = false;
    refreshStatus();
}

void MeterWindow::refreshView()
{
    viewStale_ = false;
    if (!analyser_)
        return;
    MeterPlot::Traces traces;
    traces.binHz = analyser_->binHz();
    const auto copy = [](std::span<const double> powers) { return std::vector<double>(powers.begin(), powers.end()); };
    traces.live = copy(analyser_->power());
    if (analyser_->averaging().mode != meter::AveragingMode::Off)
        traces.average = copy(analyser_->averagedPower());
    if (holdBox->isChecked())
        traces.hold = copy(analyser_->heldPower());
    plot->setTraces(std::move(traces));
    const std::optional<meter::Peak> peak =
        analyser_->blocksTaken() > 0
            ? meter::strongestPeak(analyser_->averagedPower(), analyser_->binHz(), analyser_->window())
            : std::nullopt;
    plot->setPeak(peak ? std::optional(MeterPlot::Point{peak->frequencyHz, peak->levelDb}) : std::nullopt);
}

void MeterWindow::refreshReadouts()
{
    const std::optional<MeterPlot::Point> peak = plot->peak();
    if (peak) {
        peakFrequencyLabel->setText(frequencyText(peak->frequencyHz));
        peakLevelLabel->setText(levelText(peak->levelDb));
        const std::optional<meter::Note> note = meter::noteOf(peak->frequencyHz);
        peakNoteLabel->setText(note ? QString::fromStdString(note->name) + QLatin1Char(' ') +
                                          withMinus(QString::asprintf("%+d", note->cents)) +
                                          QStringLiteral(" cents")
                                    : QString());
    } else {
        peakFrequencyLabel->setText(QStringLiteral("none"));
        peakLevelLabel->clear();
        peakNoteLabel->clear();
    }
    if (const std::optional<MeterPlot::Point> at = plot->pointed())
        cursorLabel->setText(frequencyText(at->frequencyHz) + QStringLiteral(", ") + levelText(at->levelDb));
    else
        cursorLabel->clear();
}

std::string MeterWindow::descriptionOf(const std::string& name) const
{
    const auto known = descriptions_.find(name);
    return known != descriptions_.end() ? known->second : name;
}

std::string MeterWindow::recordedDescription() const
{
    // What the open stream records; before the server says, what it was asked to record.
    std::string name = directory_.recordingSourceName();
    if (name.empty())
        name = directory_.chosenSource().empty() ? directory_.defaultSourceName() : directory_.chosenSource();
    return name.empty() ? std::string() : descriptionOf(name);
}

void MeterWindow::refreshStatus()
{
    for (const AudioSource& source : directory_.sources())
        descriptions_[source.name] = source.description;
    const std::string recordingName = directory_.recordingSourceName();
    const std::string chosen = directory_.chosenSource();
    meter::StatusValues values;
    values.recording = recording_;
    values.serverAnswers = directory_.serverAnswers();
    values.sourceDescription = recordedDescription();
    values.chosenDescription = chosen.empty() ? std::string() : descriptionOf(chosen);
    values.chosenMissing = !chosen.empty() && !recordingName.empty() && recordingName != chosen;
    values.rateHz = rate_;
    values.secondsSinceBlock = double(sinceBlock_.elapsed()) / 1000;
    if (rate_ > 0)
        values.lostBytes = driver_.lostBytes() - lostAtStart_ + droppedBytes_() - droppedAtStart_;
    values.clippedSamples = clippedSamples_;
    const meter::StatusTexts texts = meter::statusTexts(values);
    showText(sourceStatus_, QString::fromStdString(texts.source));
    showText(alertStatus_, QString::fromStdString(texts.alert));
    showText(lostStatus_, QString::fromStdString(texts.lost));
    showText(clipStatus_, QString::fromStdString(texts.clipping));
}

void MeterWindow::chooseExport(bool csv)
{
    const QString fileName = QFileDialog::getSaveFileName(
        this, csv ? QStringLiteral("Export CSV") : QStringLiteral("Export PNG"), QString(),
        csv ? QStringLiteral("CSV (*.csv)") : QStringLiteral("PNG image (*.png)"), nullptr,
        QFileDialog::DontUseNativeDialog);
    if (fileName.isEmpty())
        return;
    if (csv)
        exportCsv(fileName);
    else
        exportPng(fileName);
}

void MeterWindow::exportCsv(const QString& fileName)
{
    if (!analyser_)
        return;
    ReplaceFile(QFile::encodeName(fileName).toStdString(), meter::meterCsv(*analyser_, recordedDescription()));
}

void MeterWindow::exportPng(const QString& fileName)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    plot->grab().save(&buffer, "PNG");
    ReplaceFile(QFile::encodeName(fileName).toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

} // namespace quavera
