/*
 * Holds at most one reference trace and rewrites the traces and the scale handed to the plot to
 * suit it. Each call of drawn() remembers the view's main trace, and keep() makes a reference of
 * what was remembered, so there is nothing to keep until something has been drawn. Keeping,
 * clearing and loading end in setReference(), which matches the menu's actions to the reference
 * and emits changed(). drawn() and scale() both ask differenceShown(), so the traces and their
 * scale go over to the difference together.
 */
#include "app/meterwindow/ReferenceMenu.h"

#include "app/meterwindow/MeterTexts.h"
#include "base/file/ReplaceFile.h"
#include "base/text/OneLine.h"
#include "platform/standin/vcl/Application.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include <cmath>

namespace quavera {

namespace {

// The difference's scale, from the level range chosen: ±6, ±12 or ±24 dB, so that 0 dB is
// a grid line at every step of the level ticks.
double differenceRangeDb(double levelRangeDb)
{
    // A sixth of the level range is held against each half-scale, the larger first: 144 dB gives
    // 24 and so a scale of 48 dB, 90 dB gives 15 and so 24 dB, and 60 dB gives 10, under both, and
    // so 12 dB.
    for (const double half : {24.0, 12.0})
        if (levelRangeDb / 6 >= half)
            return 2 * half;
    return 12;
}

} // namespace

ReferenceMenu::ReferenceMenu(QWidget& window, std::function<std::string()> viewCsv)
    : QObject(&window), window_(window), viewCsv_(std::move(viewCsv)), menu_(new QMenu(tr("Reference &Trace"), &window))
{
    menu_->setObjectName(QStringLiteral("referenceMenu"));
    const auto item = [this](const char* name, const QString& text) {
        QAction* action = menu_->addAction(text);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    QAction* keepAction = item("keepReferenceAction", tr("&Keep Shown Trace"));
    keepAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
    clearAction_ = item("clearReferenceAction", tr("C&lear"));
    menu_->addSeparator();
    saveAction_ = item("saveReferenceAction", tr("&Save Reference..."));
    QAction* loadAction = item("loadReferenceAction", tr("L&oad Reference..."));
    menu_->addSeparator();
    differenceAction_ = item("differenceAction", tr("Show &Difference"));
    differenceAction_->setCheckable(true);
    differenceAction_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+D")));
    // Comes after the actions are made, because it sets their enabled state; with no reference it
    // leaves all three disabled.
    setReference(std::nullopt);

    connect(keepAction, &QAction::triggered, this, Guarded([this] { keep(); }));
    connect(clearAction_, &QAction::triggered, this, Guarded([this] { clear(); }));
    connect(saveAction_, &QAction::triggered, this, Guarded([this] {
        if (const QString fileName = chooseFile(true); !fileName.isEmpty())
            save(fileName);
    }));
    connect(loadAction, &QAction::triggered, this, Guarded([this] {
        if (const QString fileName = chooseFile(false); !fileName.isEmpty())
            load(fileName);
    }));
    // toggled, unlike triggered, also comes when the check mark is set from code, so the view is
    // drawn again then too.
    connect(differenceAction_, &QAction::toggled, this, Guarded([this] { emit changed(); }));
}

QString ReferenceMenu::chooseFile(bool save)
{
    const QString filter = tr("CSV (*.csv)");
    constexpr auto options = QFileDialog::DontUseNativeDialog;
    return save ? QFileDialog::getSaveFileName(&window_, tr("Save Reference"), QString(), filter, nullptr, options)
                : QFileDialog::getOpenFileName(&window_, tr("Load Reference"), QString(), filter, nullptr, options);
}

bool ReferenceMenu::differenceShown() const
{
    // The check mark outlasts the reference: after clear() the action may be disabled and still
    // checked, so both are tested, and the difference returns with the next reference.
    return reference_ && differenceAction_->isChecked();
}

MeterPlot::Traces ReferenceMenu::drawn(MeterPlot::Traces traces)
{
    // Remembered before any return below, so that keep() takes the view's own trace even while the
    // plot shows the difference.
    shownIsAverage_ = !traces.average.empty();
    shown_ = shownIsAverage_ ? traces.average : traces.live;
    shownBinHz_ = traces.binHz;
    if (!reference_)
        return traces;
    if (!differenceShown()) {
        traces.referenceBinHz = reference_->binHz;
        traces.reference = reference_->powers;
        return traces;
    }
    // The main trace less the reference, alone: the hold, the other channels and their
    // names are levels in dBFS, which this scale does not show.
    MeterPlot::Traces difference;
    difference.binHz = traces.binHz;
    const std::vector<double> db = meter::differenceDb(shown_, traces.binHz, *reference_);
    // Each difference goes into the live trace as a ratio of powers: 0 dB becomes 1 and -10 dB
    // becomes 0.1.
    for (const double value : db)
        difference.live.push_back(std::pow(10.0, value / 10));
    difference.placing = meter::differencePlacing(shown_, db);
    return difference;
}

MeterPlot::Scale ReferenceMenu::scale() const
{
    MeterPlot::Scale scale = viewScale_;
    if (differenceShown()) {
        scale.difference = true;
        scale.rangeDb = differenceRangeDb(scale.rangeDb);
    }
    return scale;
}

void ReferenceMenu::keep()
{
    // Written as a negation so that a bin width that is not a number is turned away along with
    // zero and negative ones.
    if (shown_.empty() || !(shownBinHz_ > 0))
        return;
    setReference(meter::keptReference(shown_, shownBinHz_, viewCsv_(), shownIsAverage_ ? "the average" : "the last block"));
}

void ReferenceMenu::clear()
{
    setReference(std::nullopt);
}

void ReferenceMenu::save(const QString& fileName)
{
    if (reference_)
        ReplaceFile(QFile::encodeName(fileName).toStdString(), meter::referenceCsv(*reference_));
}

bool ReferenceMenu::load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        refuse(fileName, file.errorString());
        return false;
    }
    // No more than a reference can be: a larger file (or an endless one, a device) is
    // refused by what was read of it.
    const QByteArray bytes = file.read(qint64(meter::kLargestReferenceFileBytes) + 1);
    // A read that failed part way may have given fewer bytes than the file holds, so the error is
    // asked for before anything is parsed.
    if (file.error() != QFileDevice::NoError) {
        refuse(fileName, file.errorString());
        return false;
    }
    meter::ReferenceRead read = meter::readReferenceCsv(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!read.reference) {
        refuse(fileName, translated(read.refusal));
        return false;
    }
    setReference(std::move(read.reference));
    return true;
}

void ReferenceMenu::refuse(const QString& fileName, const QString& why)
{
    // The file's name is the user's, but may hold anything a name can: shown on one line,
    // as plain text.
    const QString name = QString::fromStdString(OneLine(QFileInfo(fileName).fileName().toStdString()));
    QMessageBox box(QMessageBox::Warning, tr("Load Reference"), tr("%1 was not loaded as a reference: %2").arg(name, why),
                    QMessageBox::Ok, &window_);
    // By default the box guesses the format and could show tags in a name as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ReferenceMenu::setReference(std::optional<meter::ReferenceTrace> reference)
{
    reference_ = std::move(reference);
    clearAction_->setEnabled(reference_.has_value());
    saveAction_->setEnabled(reference_.has_value());
    differenceAction_->setEnabled(reference_.has_value());
    // Sent last, so that a slot asking for the reference finds the new one, with the actions
    // already matching it.
    emit changed();
}

} // namespace quavera
