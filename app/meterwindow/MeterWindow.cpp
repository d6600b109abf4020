#include "app/meterwindow/MeterWindow.h"
#include "app/meterwindow/DistortionPanel.h"

#include "app/meterwindow/MeterArrangement.h"
#include "app/meterwindow/MeterInputControls.h"
#include "app/meterwindow/MeterTexts.h"
#include "app/meterwindow/PlotMarkers.h"
#include "app/meterwindow/PlotZoom.h"
#include "app/meterwindow/ReferenceMenu.h"
#include "app/meterwindow/RefreshPacer.h"
#include "app/meterwindow/SpectrogramView.h"
#include "app/shared/VersionText.h"
#include "base/file/ReplaceFile.h"
#include "display/meter/MarkerCsv.h"
#include "display/meter/MeterCsv.h"
#include "display/meter/MeterStatus.h"
#include "display/meter/WindowPlacement.h"
#include "analysis/meter/MeterRules.h"
#include "analysis/meter/Readouts.h"
#include "capture/EnhWave.h"
#include "platform/standin/vcl/Application.h"
#include "platform/standin/vcl/ScreenCentring.h"
#include "platform/standin/wavein/WaveInDriver.h"

#include <QBuffer>
#include <QDockWidget>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QSignalBlocker>
#include <QMessageBox>
#include <QResizeEvent>
#include <QActionGroup>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>

#include <utility>
#include <algorithm>
#include <cerrno>
#include <cmath>

namespace quavera {

namespace {

constexpr int kFirstTransformSize = 4096;
// Every block is analysed (the average and the hold take them all), and the views show
// what is new at the screen's pace (RefreshPacer: at most once a refresh, nothing while
// nothing comes). The readouts and the status line change about three times a second,
// slowly enough to read.
constexpr auto kReadoutInterval = std::chrono::milliseconds(300);

// A label's accessible name is its text, and a label offers a screen reader nothing else to
// read: what the label is goes into the description, so that its figures stay in the name
// (and each change of text is announced). The texts name sources as the server describes
// them: plain text, cut to the status line's room, whole in the tooltip and the name. The
// line's room beyond what the others ask goes to the one that stretches (the source's, as
// long as a monitor's description often is), else it would be cut at its own size hint.
OutsideTextLabel* statusLabel(QStatusBar* bar, const char* name, const QString& description, int stretch = 0)
{
    auto* label = new OutsideTextLabel(bar);
    label->setObjectName(QLatin1String(name));
    label->setAccessibleDescription(description);
    label->hide();
    bar->addWidget(label, stretch);
    return label;
}

void showText(OutsideTextLabel* label, const QString& text)
{
    label->setWholeText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

MeterWindow::MeterWindow(TEnhWaveIn& capture, const QWidget& mainWindow, DroppedBytes droppedBytes,
                         WaveInDriver& driver, SourceDirectory& directory, FloatCapture* floatCapture,
                         QWidget* parent)
    : QMainWindow(parent), mainWindow_(mainWindow), droppedBytes_(std::move(droppedBytes)), driver_(driver),
      directory_(directory),
      directoryListener_(directory.addChangeListener([this] {
          RunHandler([this] {
              inputControls_->setSources(directory_.sources());
              if (std::exchange(serverAnswered_, directory_.serverAnswers()) && !serverAnswered_)
                  clearView();
              refreshStatus();
          });
      })),
      tap_(capture, *this), floatCapture_(floatCapture)
{
    setupUi(this);
    inputControls_ = new MeterInputControls(floatCapture_ != nullptr, centralwidget);
    centralLayout->insertWidget(0, inputControls_);
    arrangement_ = std::make_unique<MeterArrangement>(*inputControls_, *controlsLayout, *readoutsLayout, *centralLayout,
                                                      *cursorCaption, *cursorLabel);
    inputControls_->setSources(directory_.sources());
    // Closing this window leaves the program to the main window; closing the main window
    // ends the program with this one still open.
    setAttribute(Qt::WA_QuitOnClose, false);
    // It opens beside the main window, not over it in the middle of the screen.
    setProperty(kPlacesItself, true);
    for (const int size : meter::kMeterTransformSizes)
        sizeBox->addItem(QString::number(size));
    sizeBox->setCurrentText(QString::number(kFirstTransformSize));
    for (const int range : meter::kMeterLevelRangesDb)
        rangeBox->addItem(tr("%1 dB").arg(range));
    rangeBox->setCurrentIndex(meter::kFirstLevelRange);
    axisBox->setCurrentIndex(1);
    sourceStatus_ = statusLabel(statusLine, "sourceStatus", tr("Recording"), 1);
    alertStatus_ = statusLabel(statusLine, "alertStatus", tr("Audio"));
    lostStatus_ = statusLabel(statusLine, "lostStatus", tr("Lost audio"));
    clipStatus_ = statusLabel(statusLine, "clipStatus", tr("Clipping"));
    // The distortion panel in a dock of its own, hidden until the View menu shows it; its
    // harmonics are marked on the plot while it shows.
    distortion_ = new DistortionPanel;
    auto* distortionDock = new QDockWidget(tr("Distortion"), this);
    distortionDock->setObjectName(QStringLiteral("distortionDock"));
    distortionDock->setWidget(distortion_);
    addDockWidget(Qt::RightDockWidgetArea, distortionDock);
    distortionDock->hide();
    QAction* showDistortion = distortionDock->toggleViewAction();
    showDistortion->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    QMenu* viewMenu = menus->insertMenu(helpMenu->menuAction(), new QMenu(tr("&View"), menus))->menu();
    viewMenu->addAction(showDistortion);
    // The markers' readouts under the plot, the peak list in a dock below it: a window beside
    // the main one has height to spare more often than width.
    markers_ = new PlotMarkers(*plot, *this);
    centralLayout->addWidget(&markers_->readouts());
    addDockWidget(Qt::BottomDockWidgetArea, &markers_->peakListDock());
    viewMenu->addAction(markers_->peakListDock().toggleViewAction());
    connect(markers_, &PlotMarkers::markersChanged, this, Guarded([this] { refreshReadouts(); }));
    connect(distortion_, &DistortionPanel::figuresChanged, this, Guarded([this] {
        std::vector<MeterPlot::Mark> marks;
        for (const meter::Harmonic& h : distortion_->figures().harmonics)
            if (!h.underNoise && distortion_->isVisible())
                marks.push_back({h.frequencyHz, h.levelDbfs, h.order});
        plot->setMarks(std::move(marks));
    }));
    connect(distortionDock, &QDockWidget::visibilityChanged, this, Guarded([this, distortionDock] {
        if (!distortionDock->isVisible()) plot->setMarks({});
    }));
    // With the spectrum hidden (the spectrogram alone) its traces and peak are brought up to
    // date only for the readouts, at their pace, not at every frame.
    viewPacer_ = new RefreshPacer(*plot, Guarded([this] {
        if (plot->isVisibleTo(this))
            refreshView();
        else
            viewBehind_ = true;
    }));
    references_ = new ReferenceMenu(*this, [this] { return analyser_ ? csvText() : std::string(); });
    menus->insertMenu(helpMenu->menuAction(), references_->menu());
    connect(references_, &ReferenceMenu::changed, this, Guarded([this] {
        plot->setScale(references_->scale());
        refreshView();
    }));
    addSpectrogram(*viewMenu);
    zoom_ = new PlotZoom(*plot);
    zoom_->addActions(*viewMenu->addMenu(tr("&Zoom")), *this);
    connect(zoom_, &PlotZoom::changed, this, Guarded([this] { showZoom(); }));
    connectControls();
    nameDistortionChannel();
    refresh_.setInterval(kReadoutInterval);
    connect(&refresh_, &QTimer::timeout, this, Guarded([this] {
        catchUpView();
        refreshReadouts();
        refreshStatus();
    }));
    sinceBlock_.start();
    refreshStatus();
}

MeterWindow::~MeterWindow()
{
    if (floatCapture_)
        floatCapture_->stop();
    directory_.removeChangeListener(directoryListener_);
}

// The spectrogram under the spectrum, the two on the same frequency axis; the View menu
// shows either or both.
void MeterWindow::addSpectrogram(QMenu& viewMenu)
{
    spectrogram_ = new SpectrogramView(centralwidget);
    spectrogram_->setObjectName(QStringLiteral("spectrogram"));
    spectrogram_->shareTransforms(sharedTransforms_);
    auto* views = new QSplitter(Qt::Vertical, centralwidget);
    views->setChildrenCollapsible(false);
    delete centralLayout->replaceWidget(plot, views);
    views->addWidget(plot);
    views->addWidget(spectrogram_);
    spectrogram_->hide();
    // In the View menu, which takes no room in the window: the spectrum, the spectrogram, or both.
    auto* graphs = new QActionGroup(this);
    graphs->setObjectName(QStringLiteral("viewGroup"));
    viewMenu.addSeparator();
    int index = 0;
    for (const auto& [name, text] : {std::pair{"showSpectrumAction", QT_TR_NOOP("S&pectrum")},
                                     std::pair{"showSpectrogramAction", QT_TR_NOOP("Spectro&gram")},
                                     std::pair{"showBothAction", QT_TR_NOOP("Spectrum &and Spectrogram")}}) {
        QAction* action = viewMenu.addAction(tr(text));
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        action->setChecked(index == 0);
        graphs->addAction(action);
        connect(action, &QAction::triggered, this, Guarded([this, index] { showGraphs(index); }));
        ++index;
    }
    auto* csv = new QAction(tr("Export Spectrogram CS&V..."), this);
    auto* png = new QAction(tr("Export Spectrogram P&NG..."), this);
    fileMenu->insertActions(closeAction, {csv, png});
    fileMenu->insertSeparator(closeAction);
    spectrogramExports_ = {csv, png};
    for (QAction* action : spectrogramExports_)
        action->setEnabled(false);
    connect(csv, &QAction::triggered, this, Guarded([this] {
        const QString fileName = chooseExportFile(true);
        if (!fileName.isEmpty())
            spectrogram_->exportCsv(fileName, recordedDescription());
    }));
    connect(png, &QAction::triggered, this, Guarded([this] {
        const QString fileName = chooseExportFile(false);
        if (!fileName.isEmpty())
            spectrogram_->exportPng(fileName);
    }));
}

void MeterWindow::showGraphs(int graphs)
{
    plot->setVisible(graphs != 1);
    spectrogram_->setVisible(graphs != 0);
    for (QAction* action : spectrogramExports_)
        action->setEnabled(graphs != 0);
    // A spectrogram shown afresh starts from now, where the spectrum's next gathering starts
    // too, so that their frames meet.
    analyseGathered();
    spectrogram_->reset();
    catchUpView();
}

void MeterWindow::catchUpView()
{
    if (std::exchange(viewBehind_, false))
        refreshView();
}

void MeterWindow::connectControls()
{
    for (QComboBox* box : {sizeBox, windowBox, rangeBox, axisBox, averagingBox})
        connect(box, &QComboBox::currentIndexChanged, this, Guarded([this] { applySettings(); }));
    connect(timeConstantBox, &QDoubleSpinBox::valueChanged, this, Guarded([this] { applySettings(); }));
    connect(blocksBox, &QSpinBox::valueChanged, this, Guarded([this] { applySettings(); }));
    connect(holdBox, &QCheckBox::toggled, this, Guarded([this] {
        // The hold starts when it is ticked: what came before is not in it.
        if (holdBox->isChecked() && analyser_)
            analyser_->resetHold();
        refreshView();
    }));
    connect(resetHoldButton, &QPushButton::clicked, this, Guarded([this] {
        if (analyser_)
            analyser_->resetHold();
        refreshView();
    }));
    connect(freezeBox, &QCheckBox::toggled, this, Guarded([this] {
        if (analyser_)
            analyser_->setFrozen(freezeBox->isChecked());
        spectrogram_->setFrozen(freezeBox->isChecked());
    }));
    connect(plot, &MeterPlot::pointedChanged, this, Guarded([this] { refreshReadouts(); }));
    connect(inputControls_, &MeterInputControls::recordingChanged, this, Guarded([this] { followRecording(isVisible()); }));
    connect(inputControls_, &MeterInputControls::channelsChanged, this, Guarded([this] {
        refreshView();
        nameDistortionChannel();
    }));
    connect(exportCsvAction, &QAction::triggered, this, Guarded([this] { chooseExport(true); }));
    connect(exportPngAction, &QAction::triggered, this, Guarded([this] { chooseExport(false); }));
    connect(closeAction, &QAction::triggered, this, Guarded([this] { close(); }));
    connect(aboutAction, &QAction::triggered, this, Guarded([this] {
        // The version text line for line, the licence's address a link.
        QMessageBox box(QMessageBox::NoIcon, tr("About Quavera Meter"), linkedText(VersionText().trimmed()),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::RichText);
        box.setTextInteractionFlags(Qt::TextBrowserInteraction);
        box.setIconPixmap(windowIcon().pixmap(64));
        box.exec();
    }));
}

void MeterWindow::open()
{
    if (!placed_) {
        placed_ = true;
        placeBesideTheMainWindow();
    }
    show();
    raise();
    activateWindow();
}

namespace {

meter::Box boxOf(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

} // namespace

void MeterWindow::settleLayout()
{
    // The sizes of a layout just changed arrive as posted requests: taken in first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    centralwidget->updateGeometry();
    layout()->invalidate();
    layout()->activate();
}

QSize MeterWindow::decorationSize() const
{
    // Before it is first shown, what the window system added to the main window, or before
    // that a usual title bar and border.
    QSize frame = frameGeometry().size() - geometry().size();
    if (frame.isNull())
        frame = mainWindow_.frameGeometry().size() - mainWindow_.geometry().size();
    if (frame.isNull())
        frame = QSize(8, 32);
    return frame;
}

// First beside the main window, where it leaves the main window in view (placeBeside); where
// even its least size would cover some of it, with its controls laid out narrow if that
// fits beside it.
void MeterWindow::placeBesideTheMainWindow()
{
    const meter::Box main = boxOf(mainWindow_.frameGeometry());
    const meter::Box screen =
        boxOf((mainWindow_.screen() ? mainWindow_.screen() : QGuiApplication::primaryScreen())->availableGeometry());
    const QSize frame = decorationSize();
    const auto extentOf = [&frame](const QSize& size) {
        return meter::Extent{size.width() + frame.width(), size.height() + frame.height()};
    };
    constexpr int kGap = 8;
    const auto place = [&] {
        settleLayout();
        return meter::placeBeside(screen, main, extentOf(size().expandedTo(minimumSizeHint())),
                                  extentOf(minimumSizeHint()), kGap);
    };
    meter::Box placed = place();
    if (meter::overlapArea(placed, main) > 0) {
        arrangement_->setNarrow(true);
        placed = place();
        // Where even narrow it would cover some, it covers the least at its usual layout.
        if (meter::overlapArea(placed, main) > 0) {
            arrangement_->setNarrow(false);
            placed = place();
        }
    }
    resize(placed.width - frame.width(), placed.height - frame.height());
    move(placed.x, placed.y);
}

bool MeterWindow::restoreSize(QSize wanted)
{
    for (const bool narrow : {false, true}) {
        arrangement_->setNarrow(narrow);
        settleLayout();
        if (wanted.expandedTo(minimumSizeHint()) == wanted) {
            resize(wanted);
            return true;
        }
    }
    arrangement_->setNarrow(false);
    return false;
}

void MeterWindow::restorePlacement(QPoint position)
{
    // A size kept from a larger screen is made as large as this one holds.
    const QSize frame = decorationSize();
    const QRect wanted(position, size() + frame);
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto shared = [&wanted](const QScreen* screen) {
        return meter::overlapArea(boxOf(screen->availableGeometry()), boxOf(wanted));
    };
    const auto most = std::ranges::max_element(screens, {}, shared);
    if (most != screens.end())
        keepOnScreen(wanted, frame, **most);
    else
        move(position);
    placed_ = true;
}

void MeterWindow::keepOnScreen(const QRect& frame, QSize decoration, const QScreen& screen)
{
    const QSize least = minimumSizeHint().expandedTo(minimumSize()) + decoration;
    const meter::Box kept =
        meter::keptOnScreen(boxOf(screen.availableGeometry()), boxOf(frame), {least.width(), least.height()});
    resize(kept.width - decoration.width(), kept.height - decoration.height());
    move(kept.x, kept.y);
}

void MeterWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Grown where it stands (a panel shown, the layout changed), a window that lay wholly on
    // its screen stays on it: without a window manager nothing else would hold it there. One
    // its user put partly off the screen is left where it is.
    if (!isVisible() || !event->oldSize().isValid() || !screen())
        return;
    const QRect room = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    const QRect before(frame.topLeft(), event->oldSize() + (frame.size() - size()));
    if (room.contains(before) && !room.contains(frame))
        keepOnScreen(frame, frame.size() - size(), *screen());
}

void MeterWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!analyser_) {
        analyser_ = std::make_unique<meter::SpectrumAnalyser>(rate_ > 0 ? rate_ : 22050,
                                                              meter::kMeterTransformSizes[sizeBox->currentIndex()]);
        analyser_->shareTransforms(&sharedTransforms_);
    }
    // What was recorded while the window was closed is not in the view (a Start meanwhile
    // may have changed the rate).
    restartAnalyser();
    followRecording(true);
    refreshReadouts();
    refreshStatus();
    refresh_.start();
}

void MeterWindow::hideEvent(QHideEvent* event)
{
    refresh_.stop();
    viewPacer_->cancel();
    spectrogram_->reset(); // its history's memory goes back
    followRecording(false);
    QMainWindow::hideEvent(event);
}

bool MeterWindow::floatShown() const
{
    return floatCapture_ && inputControls_->floatInput();
}

double MeterWindow::shownRate() const
{
    if (floatShown())
        return floatFormat_ ? floatFormat_->rateHz : 48000;
    return rate_ > 0 ? rate_ : 22050;
}

void MeterWindow::restartAnalyser()
{
    if (!analyser_)
        return;
    // A block average is set again by applySettings, within what the channels leave room for.
    analyser_->setAveraging({});
    analyser_->setSampleRate(shownRate());
    analyser_->setChannelCount(floatShown() && floatFormat_ ? floatFormat_->channels : 1);
    analyser_->reset();
    distortion_->startRecording(shownRate(), floatShown() ? meter::InputFormat::Float32 : meter::InputFormat::Unsigned8);
    gathering_.clear();
    floatGathering_.clear();
    inputControls_->setChannels(floatShown() && floatFormat_ ? floatFormat_->channelNames : std::vector<std::string>{});
    nameDistortionChannel();
    applySettings();
    spectrogram_->reset();
}

void MeterWindow::followRecording(bool shown)
{
    if (!floatCapture_)
        return;
    const bool wanted = shown && floatShown() && inputControls_->running();
    const std::string source = inputControls_->sourceName();
    if (wanted && floatAsked_ == source)
        return;
    const bool wasFloat = floatFormat_.has_value();
    floatFormat_.reset();
    floatProblem_.clear();
    if (wanted) {
        floatAsked_ = source;
        floatCapture_->start(source, *this);
    } else {
        floatAsked_.reset();
        floatCapture_->stop();
    }
    // Back to the main window's blocks, or a new float recording to come; with Run off the
    // view stands as it was until Run starts it afresh.
    if (shown && inputControls_->running() && (wasFloat || !floatShown()))
        restartAnalyser();
    refreshStatus();
}

void MeterWindow::floatStarted(const FloatFormat& format, const std::string&, const std::string& sourceDescription)
{
    floatFormat_ = format;
    floatDescription_ = sourceDescription;
    floatProblem_.clear();
    floatClipped_ = 0;
    floatLostAtStart_ = floatCapture_->lostFrames();
    sinceFloat_.start();
    restartAnalyser();
    refreshStatus();
}

void MeterWindow::floatFrames(std::span<const float> samples)
{
    sinceFloat_.start();
    floatClipped_ += meter::countClippedFloats(samples);
    if (floatFormat_)
        sharedTransforms_.recorded(samples.size() / static_cast<std::size_t>(floatFormat_->channels));
    if (isVisible() && spectrogram_->isVisibleTo(this) && floatFormat_)
        spectrogram_->takeFloatBlock(samples);
    if (!isVisible() || !analyser_ || analyser_->frozen() || !floatFormat_)
        return;
    distortion_->takeFloats(samples, floatFormat_->channels, distortionChannel());
    // Gathered by the measuring rules, as the 8-bit blocks are (each fragment a block of a
    // block average).
    if (floatGathering_.take(*analyser_, samples))
        viewPacer_->changed();
}

void MeterWindow::floatProblem(const std::string& why)
{
    floatFormat_.reset();
    floatProblem_ = why;
    refreshStatus();
}

void MeterWindow::applySettings()
{
    const int averagingMode = averagingBox->currentIndex();
    timeConstantBox->setEnabled(averagingMode == 1);
    blocksBox->setEnabled(averagingMode == 2);
    if (analyser_) {
        // What was gathered under the old settings goes into the history first.
        analyseGathered();
        const int size = meter::kMeterTransformSizes[sizeBox->currentIndex()];
        // A block average of many channels and a large transform takes fewer blocks.
        analyser_->setAveraging({});
        analyser_->setTransformSize(size);
        {
            const QSignalBlocker quiet(blocksBox);
            blocksBox->setMaximum(meter::largestAveragedBlocks(size, analyser_->channelCount()));
        }
        analyser_->setWindow(meter::kWindowFunctions[windowBox->currentIndex()]);
        markers_->setWindow(analyser_->window());
        meter::Averaging averaging;
        averaging.mode = averagingMode == 0   ? meter::AveragingMode::Off
                         : averagingMode == 1 ? meter::AveragingMode::Exponential
                                              : meter::AveragingMode::Blocks;
        averaging.timeConstantSeconds = timeConstantBox->value();
        averaging.blocks = blocksBox->value();
        analyser_->setAveraging(averaging);
        analyser_->setFrozen(freezeBox->isChecked());
        distortion_->setTransformSize(size);
        distortion_->setAveraging(averaging);
    }
    MeterPlot::Scale scale;
    scale.nyquistHz = shownRate() / 2.0;
    scale.logarithmic = axisBox->currentIndex() == 1;
    scale.rangeDb = meter::kMeterLevelRangesDb[rangeBox->currentIndex()];
    zoom_->setBand(scale.logarithmic ? meter::FrequencyScale::Logarithmic : meter::FrequencyScale::Linear,
                   scale.nyquistHz, shownRate() / meter::kMeterTransformSizes[sizeBox->currentIndex()]);
    scale.span = zoom_->span();
    scale.topDb = zoom_->topDb();
    references_->setViewScale(scale);
    plot->setScale(references_->scale());
    spectrogram_->setAnalysis(shownRate(), meter::kMeterTransformSizes[sizeBox->currentIndex()],
                              meter::kWindowFunctions[windowBox->currentIndex()],
                              analyser_ ? analyser_->channelCount() : 1);
    spectrogram_->setLogarithmic(scale.logarithmic);
    spectrogram_->setFrequencySpan(scale.span);
    refreshView();
}

void MeterWindow::showZoom()
{
    MeterPlot::Scale scale = plot->scale();
    scale.span = zoom_->span();
    scale.topDb = zoom_->topDb();
    references_->setViewScale(scale);
    plot->setScale(references_->scale());
    spectrogram_->setFrequencySpan(scale.span);
    // The peak is the strongest in the span shown.
    refreshView();
    refreshReadouts();
}

void MeterWindow::clearView()
{
    // The server went: what the view holds is of a recording that ended, and must not read
    // as live beside "No audio server". The float stream starts afresh on the new connection.
    floatFormat_.reset();
    restartAnalyser();
    viewPacer_->cancel();
    MeterPlot::Traces none;
    if (analyser_)
        none.binHz = analyser_->binHz();
    plot->setTraces(references_->drawn(std::move(none)));
    plot->setPeak(std::nullopt);
    refreshReadouts();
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
    if (analyser_ && !floatShown())
        restartAnalyser();
    refreshStatus();
}

void MeterWindow::blockArrived(const std::uint8_t* bytes, std::size_t count)
{
    sinceBlock_.start();
    clippedSamples_ += meter::countClipped({bytes, count});
    if (!floatShown())
        sharedTransforms_.recorded(count);
    if (isVisible() && spectrogram_->isVisibleTo(this) && !floatShown() && inputControls_->running())
        spectrogram_->takeBlock({bytes, count});
    if (!isVisible() || !analyser_ || analyser_->frozen() || floatShown() || !inputControls_->running())
        return;
    distortion_->takeBytes({bytes, count});
    // Gathered by the measuring rules, as --peaks gathers them.
    if (gathering_.take(*analyser_, {bytes, count}))
        viewPacer_->changed();
}

void MeterWindow::analyseGathered()
{
    if (!analyser_)
        return;
    if (gathering_.flush(*analyser_))
        viewPacer_->changed();
    if (floatGathering_.flush(*analyser_))
        viewPacer_->changed();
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
    if (!analyser_)
        return;
    const meter::SpectrumAnalyser& analyser = *analyser_;
    const bool averaging = analyser.averaging().mode != meter::AveragingMode::Off;
    const bool hold = holdBox->isChecked();
    const int channels = analyser.channelCount();
    const std::vector<std::string> names =
        floatShown() && floatFormat_ ? floatFormat_->channelNames : std::vector<std::string>{};
    // The channels shown: every one, their mean (of the powers), or one alone.
    const int choice = channels > 1 ? inputControls_->channelChoice() : MeterInputControls::kAllChannels;
    std::vector<int> shown;
    if (choice == MeterInputControls::kAllChannels || choice == MeterInputControls::kMeanOfChannels)
        for (int c = 0; c < channels; ++c)
            shown.push_back(c);
    else
        shown.push_back(std::min(choice - 2, channels - 1));
    const bool mean = choice == MeterInputControls::kMeanOfChannels && channels > 1;

    using Powers = std::span<const double> (meter::SpectrumAnalyser::*)(int) const;
    const auto traceOf = [&](Powers powers, int channel) {
        const std::span<const double> values = (analyser.*powers)(channel);
        return std::vector<double>(values.begin(), values.end());
    };
    const auto meanOf = [&](Powers powers) {
        std::vector<double> sum = traceOf(powers, 0);
        for (int c = 1; c < channels; ++c) {
            const std::span<const double> values = (analyser.*powers)(c);
            for (std::size_t k = 0; k < sum.size(); ++k)
                sum[k] += values[k];
        }
        for (double& value : sum)
            value /= channels;
        return sum;
    };
    MeterPlot::Traces traces;
    traces.binHz = analyser.binHz();
    const int first = mean ? 0 : shown.front();
    const auto firstOf = [&](Powers powers) { return mean ? meanOf(powers) : traceOf(powers, first); };
    traces.live = firstOf(&meter::SpectrumAnalyser::power);
    if (averaging)
        traces.average = firstOf(&meter::SpectrumAnalyser::averagedPower);
    if (hold)
        traces.hold = firstOf(&meter::SpectrumAnalyser::heldPower);
    if (!names.empty()) {
        if (mean) {
            traces.channelNames = {"Mean of " + std::to_string(channels) + " channels"};
        } else {
            for (const int c : shown)
                traces.channelNames.push_back(names.at(std::size_t(c)));
            for (std::size_t i = 1; i < shown.size(); ++i)
                traces.otherChannels.push_back({traceOf(&meter::SpectrumAnalyser::averagedPower, shown[i]),
                                                hold ? traceOf(&meter::SpectrumAnalyser::heldPower, shown[i])
                                                     : std::vector<double>{}});
        }
    }
    // The strongest peak of the channels shown, named by its channel.
    std::optional<MeterPlot::Point> peak;
    if (meter::readingValid(analyser)) {
        std::vector<std::vector<double>> candidates{traces.average.empty() ? traces.live : traces.average};
        for (const MeterPlot::Traces::Channel& other : traces.otherChannels)
            candidates.push_back(other.main);
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const std::optional<meter::FrequencySpan> span = plot->scale().span;
            const auto found = span ? meter::strongestPeakBetween(candidates[i], analyser.binHz(), analyser.window(),
                                                                  span->lowHz, span->highHz)
                                    : meter::strongestPeak(candidates[i], analyser.binHz(), analyser.window());
            if (found && (!peak || found->levelDb > peak->levelDb))
                peak = MeterPlot::Point{found->frequencyHz, found->levelDb, static_cast<int>(i)};
        }
    }
    plot->setTraces(references_->drawn(std::move(traces)));
    plot->setPeak(peak);
}

void MeterWindow::refreshReadouts()
{
    const std::optional<MeterPlot::Point> peak = plot->peak();
    // With channels named, each reading names the channel it reads.
    const auto channelOf = [this](int channel) {
        const std::vector<std::string>& names = plot->traces().channelNames;
        return channel >= 0 && std::size_t(channel) < names.size()
                   ? QStringLiteral(" (") + QString::fromStdString(names[std::size_t(channel)]) + QLatin1Char(')')
                   : QString();
    };
    if (peak) {
        peakFrequencyLabel->setText(frequencyText(peak->frequencyHz));
        peakLevelLabel->setText(levelText(peak->levelDb) + channelOf(peak->channel));
        const std::optional<meter::Note> note = meter::noteOf(peak->frequencyHz);
        peakNoteLabel->setText(note ? noteText(*note) : QString());
    } else {
        peakFrequencyLabel->setText(tr("none"));
        peakLevelLabel->clear();
        peakNoteLabel->clear();
    }
    if (const std::optional<MeterPlot::Point> at = plot->pointed())
        cursorLabel->setText(frequencyText(at->frequencyHz) + QStringLiteral(", ") +
                             (plot->scale().difference ? differenceText(at->levelDb) : levelText(at->levelDb)) +
                             channelOf(at->channel));
    else
        cursorLabel->clear();
    markers_->refresh();
    describePlotNow();
}

void MeterWindow::describePlotNow()
{
    PlotFacts facts;
    facts.traced = !plot->traces().live.empty() && analyser_ && analyser_->blocksTaken() > 0;
    facts.nyquistHz = plot->scale().nyquistHz;
    facts.logarithmic = plot->scale().logarithmic;
    facts.rangeDb = plot->scale().rangeDb;
    facts.span = plot->scale().span;
    facts.topDb = plot->scale().topDb;
    if (analyser_)
        facts.averaging = analyser_->averaging();
    facts.hold = !plot->traces().hold.empty();
    facts.reference = references_->reference().has_value();
    facts.difference = plot->scale().difference;
    if (const std::optional<MeterPlot::Point> peak = plot->peak())
        facts.peak = PlotFacts::Reading{QString(), peak->frequencyHz, peak->levelDb};
    for (const meter::MarkerReading& marker : markers_->readings())
        facts.markers.push_back({PlotMarkers::markerName(marker.number), marker.frequencyHz, marker.levelDb});
    const QString description = describePlot(facts);
    if (plot->accessibleDescription() != description)
        plot->setAccessibleDescription(description);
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
    const std::vector<AudioSource> listed = directory_.sources();
    values.chosenListed = std::any_of(listed.begin(), listed.end(), [&](const AudioSource& s) { return s.name == chosen; });
    values.recordingDefault = recordingName == directory_.defaultSourceName();
    values.rateHz = rate_;
    values.secondsSinceBlock = double(sinceBlock_.elapsed()) / 1000;
    if (rate_ > 0)
        values.lostBytes = driver_.lostBytes() - lostAtStart_ + droppedBytes_() - droppedAtStart_;
    values.clippedSamples = clippedSamples_;
    if (floatShown()) {
        values.floatSamples = true;
        values.recording = floatFormat_.has_value();
        values.sourceDescription = floatDescription_;
        values.chosenMissing = false;
        values.problem = floatProblem_;
        values.rateHz = floatFormat_ ? floatFormat_->rateHz : 0;
        values.channels = floatFormat_ ? floatFormat_->channels : 0;
        values.secondsSinceBlock = double(sinceFloat_.elapsed()) / 1000;
        values.lostBytes = floatFormat_ ? floatCapture_->lostFrames() - floatLostAtStart_ : 0;
        values.clippedSamples = floatClipped_;
    }
    if (!inputControls_->running())
        values.problem = "Run is off: the view stands still";
    const meter::StatusPhrases phrases = meter::statusPhrases(values);
    showText(sourceStatus_, translated(phrases.source));
    showText(alertStatus_, translated(phrases.alert));
    showText(lostStatus_, translated(phrases.lost));
    showText(clipStatus_, translated(phrases.clipping));
}

QString MeterWindow::chooseExportFile(bool csv)
{
    return QFileDialog::getSaveFileName(
        this, csv ? tr("Export CSV") : tr("Export PNG"), QString(),
        csv ? tr("CSV (*.csv)") : tr("PNG image (*.png)"), nullptr,
        QFileDialog::DontUseNativeDialog);
}

void MeterWindow::chooseExport(bool csv)
{
    const QString fileName = chooseExportFile(csv);
    if (fileName.isEmpty())
        return;
    if (csv)
        exportCsv(fileName);
    else
        exportPng(fileName);
}

std::string MeterWindow::csvText() const
{
    return floatShown() && floatFormat_
               ? meter::meterCsv(*analyser_, floatDescription_, {"32-bit float", floatFormat_->channelNames})
               : meter::meterCsv(*analyser_, recordedDescription());
}

void MeterWindow::exportCsv(const QString& fileName)
{
    if (!analyser_)
        return;
    // The distortion panel's figures join the lines naming the settings while it shows.
    const std::string figures = distortion_->isVisible() ? meter::distortionCsvComments(distortion_->figures()) : "";
    // The markers and the peak list join them, after them.
    ReplaceFile(QFile::encodeName(fileName).toStdString(),
                meter::withCommentLines(figures + csvText(), markers_->csvComments()));
}

void MeterWindow::nameDistortionChannel()
{
    const std::vector<std::string> names =
        floatShown() && floatFormat_ ? floatFormat_->channelNames : std::vector<std::string>{};
    if (names.empty()) {
        // Nothing recorded in float yet; the main window's input has one channel.
        distortion_->setChannel(floatShown() ? QStringLiteral("-") : tr("Mono, 8-bit"), QString());
        return;
    }
    const int channel = distortionChannel();
    const QString name = QString::fromStdString(names.at(std::size_t(channel)));
    if (names.size() > 1 && inputControls_->channelChoice() < 2)
        distortion_->setChannel(tr("%1 (the first of %2)").arg(name).arg(names.size()),
                                tr("With every channel or their mean shown, the first is measured; choose one "
                                   "channel under Channels to measure it."));
    else
        distortion_->setChannel(name, QString());
}

int MeterWindow::distortionChannel() const
{
    const int channels = floatShown() && floatFormat_ ? floatFormat_->channels : 1;
    const int choice = channels > 1 ? inputControls_->channelChoice() : MeterInputControls::kAllChannels;
    return choice >= 2 ? std::min(choice - 2, channels - 1) : 0;
}

void MeterWindow::exportPng(const QString& fileName)
{
    // A plot without a pixel has nothing to picture: the earlier file stays, and the error
    // box says so.
    const QPixmap shot = plot->grab();
    if (shot.isNull())
        throw EInOutError(EIO);
    // Under the plot, and as the picture's description, what it shows: the settings the CSV
    // names and the readouts.
    QStringList caption;
    if (analyser_) {
        for (const QString& line : QString::fromStdString(csvText()).split(QStringLiteral("\r\n")).mid(1)) {
            if (!line.startsWith(QStringLiteral("# ")))
                break;
            caption << line.mid(2);
        }
    }
    // The CSV holds the whole band; the picture may show less of it.
    if (const MeterPlot::Scale& shown = plot->scale(); shown.span || shown.topDb != 0) {
        const meter::FrequencyAxis axis = plot->frequencyAxis();
        caption << tr("Shown: %1 to %2, top at %3").arg(frequencyText(axis.lowHz), frequencyText(axis.highHz),
                                                        levelText(shown.topDb));
    }
    if (references_->reference())
        caption << (plot->scale().difference ? tr("Shown as the difference from the reference, in dB")
                                             : tr("The dashed line is the reference"));
    caption << peakCaption->text() + QLatin1Char(' ') +
                   QStringList{peakFrequencyLabel->text(), peakLevelLabel->text(), peakNoteLabel->text()}.join(QLatin1Char(' '));
    caption << markers_->readingTexts();
    const QFontMetrics metrics(font());
    const int margin = metrics.height() / 2;
    const QSize logical = shot.deviceIndependentSize().toSize();
    QImage picture(QSize(logical.width(), logical.height() + 2 * margin + metrics.height() * int(caption.size())) *
                       shot.devicePixelRatio(),
                   QImage::Format_RGB32);
    picture.setDevicePixelRatio(shot.devicePixelRatio());
    picture.fill(palette().color(QPalette::Window));
    {
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, shot);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        for (qsizetype i = 0; i < caption.size(); ++i)
            painter.drawText(margin, logical.height() + margin + metrics.ascent() + metrics.height() * int(i), caption[i]);
    }
    picture.setText(QStringLiteral("Description"), caption.join(QLatin1Char('\n')));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // A picture Qt cannot encode is a failure too.
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        throw EInOutError(EIO);
    ReplaceFile(QFile::encodeName(fileName).toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

} // namespace quavera
