/*
 * Shows the distortion figures of the sound being recorded. Incoming blocks are only collected in
 * pending_, with a count of their clipped samples; a timer that showEvent starts and hideEvent
 * stops calls refresh(), which feeds them to the analyser, measures the averaged spectrum and
 * fills the labels and the harmonics table. The analyser is made at the first refresh, so rate,
 * transform size and averaging are kept in members until then. startRecording() must give the rate
 * and format of the samples that follow.
 */
#include "app/meterwindow/DistortionPanel.h"

#include "analysis/meter/Readouts.h"
#include "analysis/meter/ToneMeasurement.h"
#include "platform/standin/vcl/Application.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace quavera {

namespace {

// The words the core's readouts are made of, longest first (one holds another).
constexpr const char* kReadoutWords[] = {
    QT_TRANSLATE_NOOP("quavera::DistortionPanel", "Blackman-Harris 7-term"),
    QT_TRANSLATE_NOOP("quavera::DistortionPanel", "instrument floor"),
    QT_TRANSLATE_NOOP("quavera::DistortionPanel", "band cut at"),
    QT_TRANSLATE_NOOP("quavera::DistortionPanel", "8-bit input"),
    QT_TRANSLATE_NOOP("quavera::DistortionPanel", "few periods"),
    QT_TRANSLATE_NOOP("quavera::DistortionPanel", "A-weighted"),
    QT_TRANSLATE_NOOP("quavera::DistortionPanel", "lost audio"),
    QT_TRANSLATE_NOOP("quavera::DistortionPanel", "clipping"),
    QT_TRANSLATE_NOOP("quavera::DistortionPanel", "bits"),
};

// A readout of the core (English words, C-locale numbers) in the user's language, its
// numbers with the locale's decimal sign as the window's other readouts write them.
QString localised(const std::string& text)
{
    // Only a point between two digits is changed, so "-12.5" can become "-12,5" while other full
    // stops stay. This runs before the words are translated and so leaves the translations' own
    // points alone.
    static const QRegularExpression point(QStringLiteral("(?<=\\d)\\.(?=\\d)"));
    QString shown = QString::fromStdString(text);
    shown.replace(point, QLocale().decimalPoint());
    for (const char* word : kReadoutWords)
        shown.replace(QLatin1String(word), QCoreApplication::translate("quavera::DistortionPanel", word));
    return shown;
}

// Makes one value label, owned by parent, that shows "-" until the first refresh fills it.
QLabel* readout(const char* name, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("-"), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A figure with its marks in words wraps rather than widening the window past its screen.
    label->setWordWrap(true);
    return label;
}

} // namespace

DistortionPanel::DistortionPanel(QWidget* parent)
    : QWidget(parent), weighting_(new QComboBox(this)), channel_(readout("distortionChannel", this)), fundamentalHz_(readout("distortionFundamentalHz", this)),
      fundamentalLevel_(readout("distortionFundamentalLevel", this)), thd_(readout("distortionThd", this)),
      thdn_(readout("distortionThdn", this)), sinad_(readout("distortionSinad", this)),
      snr_(readout("distortionSnr", this)), sfdr_(readout("distortionSfdr", this)),
      enob_(readout("distortionEnob", this)), method_(readout("distortionMethod", this)),
      harmonics_(new QTableWidget(0, 4, this))
{
    setObjectName(QStringLiteral("distortionPanel"));
    weighting_->setObjectName(QStringLiteral("distortionWeighting"));
    // The order of the entries matters: refresh() takes index 1 for A-weighting and any other
    // index for none.
    weighting_->addItem(tr("Z (none)"));
    weighting_->addItem(tr("A"));
    weighting_->setToolTip(tr("The weighting of THD+N, SINAD, SNR and ENOB's noise and distortion"));
    harmonics_->setObjectName(QStringLiteral("distortionHarmonics"));
    harmonics_->setHorizontalHeaderLabels({tr("Order"), tr("Hz"), tr("dBFS"), tr("dBc")});
    harmonics_->verticalHeader()->hide();
    harmonics_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    harmonics_->setWordWrap(false);
    harmonics_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    harmonics_->horizontalHeader()->setStretchLastSection(true);
    // As wide as its widest row needs, with room between the columns: no scrolling sideways.
    harmonics_->setMinimumWidth(
        fontMetrics().horizontalAdvance(tr("Order") + QStringLiteral(" 10000.0 < -000.00 < -000.00")) + 64);
    harmonics_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    method_->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(tr("Weighting"), weighting_);
    form->addRow(tr("Channel"), channel_);
    form->addRow(tr("Fundamental"), fundamentalHz_);
    form->addRow(tr("Level"), fundamentalLevel_);
    form->addRow(tr("THD"), thd_);
    form->addRow(tr("THD+N"), thdn_);
    form->addRow(tr("SINAD"), sinad_);
    form->addRow(tr("SNR"), snr_);
    form->addRow(tr("SFDR"), sfdr_);
    form->addRow(tr("ENOB"), enob_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(method_);
    layout->addWidget(harmonics_, 1);

    // Only the interval is set here; the timer does not run until the panel is shown.
    timer_.setInterval(kDistortionInterval);
    connect(&timer_, &QTimer::timeout, this, Guarded([this] { refresh(); }));
}

DistortionPanel::~DistortionPanel() = default;

// Drops what is left of the previous recording. An existing analyser is replaced, because its rate
// is fixed when it is made and its history belongs to the old sound; without one, the first
// refresh makes it with the new rate. The rate must be above zero, since durations are divided by
// it.
void DistortionPanel::startRecording(double rateHz, meter::InputFormat format)
{
    rateHz_ = rateHz;
    format_ = format;
    pending_.clear();
    pendingClipped_ = 0;
    // A large value stands for "no clipping so far", longer than any usual measuring time.
    secondsSinceClip_ = 1e9;
    if (analyser_) makeAnalyser();
}

// Picks one channel out of interleaved frames: of 8 floats in 2 channels, channel 1 gives the
// samples at 1, 3, 5 and 7. A hidden panel or a channel out of range takes nothing, and an
// incomplete last frame is ignored.
void DistortionPanel::takeFloats(std::span<const float> frames, int channels, int channel)
{
    if (!isVisible() || channels < 1 || channel < 0 || channel >= channels) return;
    const std::size_t count = frames.size() / channels;
    const std::size_t from = pending_.size();
    pending_.resize(from + count);
    for (std::size_t i = 0; i < count; ++i) pending_[from + i] = frames[i * channels + channel];
    // Only the samples just added are counted; the earlier ones are already in pendingClipped_.
    // Clipping in the other channels does not count.
    pendingClipped_ += meter::countClippedFloats(std::span<const float>(pending_).subspan(from));
}

// Each byte is one sample. Clipping is counted on the raw bytes, before they are scaled to floats
// around the zero line.
void DistortionPanel::takeBytes(std::span<const std::uint8_t> bytes)
{
    if (!isVisible()) return;
    pendingClipped_ += meter::countClipped(bytes);
    for (const std::uint8_t byte : bytes)
        pending_.push_back(static_cast<float>((byte - meter::kZeroLine) / meter::kFullScaleSteps));
}

void DistortionPanel::setTransformSize(int size)
{
    // Kept as well as passed on, because makeAnalyser() needs it whenever an analyser is built
    // later.
    transformSize_ = size;
    if (analyser_) analyser_->setTransformSize(size);
}

void DistortionPanel::setAveraging(const meter::Averaging& averaging)
{
    averaging_ = averaging;
    if (analyser_) analyser_->setAveraging(averaging);
}

void DistortionPanel::setChannel(const QString& channel, const QString& why)
{
    channel_->setText(channel);
    channel_->setToolTip(why);
    // Repeats the tooltip's reason for screen readers, which may not reach a text shown on
    // hovering.
    channel_->setAccessibleDescription(why);
}

// Replaces any earlier analyser together with its history. The averaging has to be set again each
// time, as the constructor is not given it.
void DistortionPanel::makeAnalyser()
{
    analyser_ = std::make_unique<meter::SpectrumAnalyser>(rateHz_, transformSize_, meter::kDistortionWindow);
    analyser_->setAveraging(averaging_);
}

// How many seconds of sound the present figures rest on, which decides how long a clip keeps
// marking them. It is at least one transform: 65536 points at 44100 Hz last about 1.49 s, so a
// time constant of 1 s gives 3 s, and one of 0.2 s still gives 1.49 s.
double DistortionPanel::secondsMeasured() const
{
    const double transform = transformSize_ / rateHz_;
    switch (averaging_.mode) {
    case meter::AveragingMode::Exponential:
        // After three time constants an exponential decay has fallen to about 5 %.
        return std::max(transform, 3 * averaging_.timeConstantSeconds);
    case meter::AveragingMode::Blocks:
        // Each averaged block is reckoned as one timer interval, since refresh() hands over its
        // samples once per tick.
        return std::max(transform, averaging_.blocks * std::chrono::duration<double>(kDistortionInterval).count());
    case meter::AveragingMode::Off:
        break;
    }
    return transform;
}

void DistortionPanel::refresh()
{
    if (!analyser_) makeAnalyser();
    // Time is counted in recorded samples, not by the clock: 4410 samples at 44100 Hz add 0.1 s.
    // While no sound arrives, a clip therefore does not age.
    const double seconds = static_cast<double>(pending_.size()) / rateHz_;
    secondsSinceClip_ = pendingClipped_ > 0 ? 0.0 : secondsSinceClip_ + seconds;
    // Without new samples the old spectrum is measured again, so a changed weighting still shows
    // at the next tick.
    if (!pending_.empty()) analyser_->takeFloatBlock(pending_);
    pending_.clear();
    pendingClipped_ = 0;

    meter::DistortionSettings settings;
    settings.weighting = weighting_->currentIndex() == 1 ? meter::Weighting::A : meter::Weighting::Z;
    // Until the history is full an empty spectrum is measured instead, so no figures come from a
    // partly filled one.
    if (analyser_->historyFull()) {
        // The last field only says whether a clip still lies within the measured time, not how
        // many samples clipped.
        const meter::ToneSpectrum spectrum{analyser_->averagedPower(),
                                           analyser_->binHz(),
                                           analyser_->figures().noiseBandwidthBins,
                                           meter::mainLobeHalfWidthBins(meter::kDistortionWindow),
                                           format_,
                                           secondsSinceClip_ < secondsMeasured() ? 1u : 0u};
        figures_ = meter::measureDistortion(spectrum, settings);
    } else {
        figures_ = meter::measureDistortion({{}, analyser_->binHz()}, settings);
    }
    showReadouts(meter::distortionReadouts(figures_));
    // Sent at every refresh, changed or not, once figures_ and the labels are up to date.
    emit figuresChanged();
}

void DistortionPanel::showReadouts(const meter::DistortionReadouts& r)
{
    const auto set = [](QLabel* label, const std::string& text) { label->setText(localised(text)); };
    set(fundamentalHz_, r.fundamentalHz);
    set(fundamentalLevel_, r.fundamentalLevel);
    set(thd_, r.thd);
    set(thdn_, r.thdn);
    set(sinad_, r.sinad);
    set(snr_, r.snr);
    set(sfdr_, r.sfdr);
    set(enob_, r.enob);
    set(method_, r.method);
    harmonics_->setRowCount(static_cast<int>(r.harmonics.size()));
    for (int row = 0; row < harmonics_->rowCount(); ++row) {
        const auto& h = r.harmonics[row];
        int column = 0;
        // The texts must stay in the order of the header labels set in the constructor.
        for (const std::string* text : {&h.order, &h.frequency, &h.dbfs, &h.dbc}) {
            auto* item = harmonics_->item(row, column);
            // Cells of newly added rows have no item yet. The table owns each item once it is set,
            // and later refreshes only change its text.
            if (item == nullptr) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                harmonics_->setItem(row, column, item);
            }
            item->setText(localised(*text));
            ++column;
        }
    }
}

void DistortionPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    timer_.start();
}

// Samples not yet measured are dropped with their clip count, so they do not open the first
// refresh after the next showing. The analyser keeps its history.
void DistortionPanel::hideEvent(QHideEvent* event)
{
    timer_.stop();
    pending_.clear();
    pendingClipped_ = 0;
    QWidget::hideEvent(event);
}

} // namespace quavera
