/*
 * Builds the row of input, source, channel and Run controls and turns changes in them into two
 * signals, recordingChanged and channelsChanged. The source shown and the one the user picked,
 * held in wanted_, are separate, so refilling the list does not overwrite the pick. Both refills
 * silence their box while they clear and add items, then emit this widget's own signal where it is
 * due.
 */
#include "app/meterwindow/MeterInputControls.h"

#include "app/shared/OutsideText.h"
#include "app/shared/SourceLabels.h"

#include "platform/backend/SourceDirectory.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace quavera {

namespace {

QComboBox* captioned(QHBoxLayout* layout, QWidget* parent, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Besides giving the caption's shortcut its target, this link lets MeterArrangement pair a
    // caption with the box directly after it.
    label->setBuddy(box);
    layout->addWidget(label);
    layout->addWidget(box);
    return box;
}

} // namespace

MeterInputControls::MeterInputControls(bool floatAvailable, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    inputBox_ = captioned(layout, this, "inputBox", tr("&Input"));
    inputBox_->addItem(tr("32-bit float"));
    inputBox_->addItem(tr("8-bit, as the main window records"));
    inputBox_->setToolTip(tr("32-bit float: the source itself, at its own rate, every channel"));
    if (!floatAvailable) {
        inputBox_->setCurrentIndex(1);
        inputBox_->setEnabled(false);
    }
    sourceBox_ = captioned(layout, this, "sourceBox", tr("S&ource"));
    sourceBox_->addItem(tr("As the main window"), QString());
    // Sized by the minimum length below instead of by its entries, so a long source name does not
    // widen the row.
    sourceBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sourceBox_->setMinimumContentsLength(18);
    channelBox_ = captioned(layout, this, "channelBox", tr("Cha&nnels"));
    // The names equal the empty initial ones, but the box has no entries yet, so this still adds
    // All and Mean.
    setChannels({});
    runBox_ = new QCheckBox(tr("R&un"), this);
    runBox_->setObjectName(QStringLiteral("runBox"));
    runBox_->setChecked(true);
    layout->addWidget(runBox_);
    layout->addStretch(1);

    const auto inputShown = [this] {
        sourceBox_->setEnabled(floatInput());
        emit recordingChanged();
    };
    sourceBox_->setEnabled(floatInput());
    // Connected last, so filling the boxes above neither touches wanted_ nor reports a change.
    connect(inputBox_, &QComboBox::currentIndexChanged, this, inputShown);
    connect(sourceBox_, &QComboBox::currentIndexChanged, this, [this] {
        wanted_ = sourceBox_->currentData().toString();
        emit recordingChanged();
    });
    connect(runBox_, &QCheckBox::toggled, this, &MeterInputControls::recordingChanged);
    connect(channelBox_, &QComboBox::currentIndexChanged, this, &MeterInputControls::channelsChanged);
}

// Reads the entry shown, not wanted_: empty while the chosen source is away.
std::string MeterInputControls::sourceName() const
{
    return sourceBox_->currentData().toString().toStdString();
}

void MeterInputControls::setSources(const std::vector<AudioSource>& sources)
{
    const QString before = sourceBox_->currentData().toString();
    // Unblocked, clearing and refilling would run the handler that overwrites wanted_.
    const QSignalBlocker quiet(sourceBox_);
    sourceBox_->clear();
    sourceBox_->addItem(tr("As the main window"), QString());
    // With wanted_ "b", sources a and b give index 2; with a alone it stays 0, the main window's
    // entry.
    int keep = 0;
    const std::vector<SourceLabel> labels = sourceLabels(sources);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const QString name = QString::fromStdString(sources[i].name);
        // As the server describes it (two alike told apart by their names): on one line,
        // cut for the list, whole in its tooltip.
        const QFontMetrics metrics = sourceBox_->fontMetrics();
        sourceBox_->addItem(OutsideItemText(labels[i], metrics, metrics.averageCharWidth() * OutsideTextLabel::kWidestCharacters), name);
        sourceBox_->setItemData(sourceBox_->count() - 1, OutsideToolTip(QString::fromStdString(labels[i].whole())), Qt::ToolTipRole);
        if (name == wanted_)
            keep = sourceBox_->count() - 1;
    }
    sourceBox_->setCurrentIndex(keep);
    // A chosen source that went records the main window's meanwhile; one that came back
    // records again.
    if (sourceBox_->currentData().toString() != before)
        emit recordingChanged();
}

void MeterInputControls::setChannels(const std::vector<std::string>& names)
{
    if (names == channelNames_ && channelBox_->count() > 0)
        return;
    const int choice = channelBox_->currentIndex();
    channelNames_ = names;
    const QSignalBlocker quiet(channelBox_);
    channelBox_->clear();
    channelBox_->addItem(tr("All"));
    channelBox_->addItem(tr("Mean"));
    for (const std::string& name : names)
        channelBox_->addItem(QString::fromStdString(name));
    // Kept by position, not name: choice 3 survives two channels (four entries) but falls back to
    // All with one (three entries).
    channelBox_->setCurrentIndex(choice >= 0 && choice < channelBox_->count() ? choice : kAllChannels);
    channelBox_->setEnabled(names.size() > 1);
    // Emitted even at an unchanged index, since the channel behind it may be another.
    emit channelsChanged();
}

} // namespace quavera
