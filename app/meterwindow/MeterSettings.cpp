#include "app/meterwindow/MeterSettings.h"

#include "app/meterwindow/MeterWindow.h"
#include "app/meterwindow/PlotZoom.h"

#include <QCheckBox>
#include <QComboBox>
#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quavera {

namespace {

// The controls kept, by the key in the file and the control's object name. A combo box
// keeps its item's index, or with byData the data of its item (a source's name, whose place
// in the list changes); a check box whether it is checked, a spin box its value. Freeze is
// left out: a window that starts frozen would show nothing until it is unfrozen. A dock keeps
// whether it is shown, a checkable menu item whether it is checked, a group of menu choices the
// index of the one checked.
struct ControlField {
    const char* key;
    const char* control;
    bool byData = false;
};
constexpr ControlField kControls[] = {
    {"input", "inputBox"},
    {"source", "sourceBox", true},
    {"channels", "channelBox"},
    {"run", "runBox"},
    {"size", "sizeBox"},
    {"window", "windowBox"},
    {"range", "rangeBox"},
    {"axis", "axisBox"},
    {"averaging", "averagingBox"},
    {"timeConstant", "timeConstantBox"},
    {"blocks", "blocksBox"},
    {"peakHold", "holdBox"},
    {"distortionShown", "distortionDock"},
    {"distortionWeighting", "distortionWeighting"},
    {"peakListShown", "peakListDock"},
    {"peakCount", "peakCountBox"},
    {"view", "viewGroup"},
    {"spectrogramColours", "colourMapBox"},
    {"spectrogramFloor", "colourFloorBox"},
    {"spectrogramSpan", "colourSpanBox"},
    {"difference", "differenceAction"},
};

// The frame's place and the window's size, each a whole number.
const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
constexpr int kLargestSide = 16384;
const QString kOpen = QStringLiteral("open");
// The plot menu's choice of what the main window records.
const QString kInput = QStringLiteral("mainInput");

// The spectrum's zoom: the span asked for (none kept: the whole band) and the top level.
const QString kSpanLow = QStringLiteral("spanLow");
const QString kSpanHigh = QStringLiteral("spanHigh");
const QString kTop = QStringLiteral("top");

constexpr int kGeometryDelayMs = 300;

// A whole number as the file holds it: digits only, no fraction, no unit.
std::optional<int> wholeNumber(const QVariant& value)
{
    bool ok = false;
    const int number = value.toString().toInt(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// A finite decimal number as the file holds it (C form, as it is written).
std::optional<double> decimalNumber(const QVariant& value)
{
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional(number) : std::nullopt;
}

QString decimalText(double value)
{
    return QString::number(value, 'g', 17);
}

std::optional<bool> truth(const QVariant& value)
{
    const QString text = value.toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

// Sets control from value if it is a value the control takes; otherwise leaves it as it is.
// False for an item to choose by its data that the box does not hold (yet).
bool restore(QObject* control, const QVariant& value, bool byData)
{
    if (auto* box = qobject_cast<QComboBox*>(control); box && byData) {
        if (value.typeId() != QMetaType::QString)
            return true;
        const int index = box->findData(value.toString());
        if (index >= 0)
            box->setCurrentIndex(index);
        return index >= 0;
    }
    if (auto* box = qobject_cast<QComboBox*>(control)) {
        if (const auto index = wholeNumber(value); index && *index >= 0 && *index < box->count())
            box->setCurrentIndex(*index);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        if (const auto checked = truth(value))
            check->setChecked(*checked);
    } else if (auto* dock = qobject_cast<QDockWidget*>(control)) {
        if (const auto shown = truth(value))
            dock->setVisible(*shown);
    } else if (auto* group = qobject_cast<QActionGroup*>(control)) {
        // Chosen as the user chooses it, so that the window shows what the choice shows.
        if (const auto index = wholeNumber(value); index && *index >= 0 && *index < group->actions().size())
            group->actions().at(*index)->trigger();
    } else if (auto* action = qobject_cast<QAction*>(control)) {
        if (const auto checked = truth(value))
            action->setChecked(*checked);
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        if (const auto number = wholeNumber(value); number && *number >= spin->minimum() && *number <= spin->maximum())
            spin->setValue(*number);
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(control)) {
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        if (ok && std::isfinite(number) && number >= spin->minimum() && number <= spin->maximum())
            spin->setValue(number);
    }
    return true;
}

} // namespace

QString MeterSettings::userFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/quavera/meter.conf");
}

MeterSettings::MeterSettings(const QString& fileName, MeterWindow& window, SourceDirectory& directory)
    : file_(fileName, QSettings::IniFormat), window_(window), directory_(directory),
      lastChosen_(directory.chosenSource()),
      directoryListener_(directory.addChangeListener([this] {
          // A choice made now; not one made before (--source), which is for this run only.
          if (directory_.chosenSource() == lastChosen_)
              return;
          lastChosen_ = directory_.chosenSource();
          write(kInput, QString::fromStdString(lastChosen_));
      })),
      // After the window's own listener, which lists the sources in its controls.
      listListener_(directory.addChangeListener([this] { restoreListedControls(); }))
{
    restoreControls();
    restoreZoom();
    restoreGeometry();
    watchControls();
    watchZoom();
    geometryDue_.setSingleShot(true);
    geometryDue_.setInterval(kGeometryDelayMs);
    connect(&geometryDue_, &QTimer::timeout, this, [this] { writeGeometry(); });
    window_.installEventFilter(this);
}

MeterSettings::~MeterSettings()
{
    window_.removeEventFilter(this);
    directory_.removeChangeListener(listListener_);
    directory_.removeChangeListener(directoryListener_);
    if (geometryDue_.isActive())
        writeGeometry();
}

bool MeterSettings::wasOpen() const
{
    return truth(file_.value(kOpen)).value_or(false);
}

void MeterSettings::restoreInput()
{
    const QVariant input = file_.value(kInput);
    if (input.typeId() != QMetaType::QString || input.toString().isEmpty())
        return;
    // Known already, whether or not the directory tells its listeners of the choice.
    lastChosen_ = input.toString().toStdString();
    directory_.chooseSource(lastChosen_);
}

void MeterSettings::restoreControls()
{
    for (const ControlField& field : kControls) {
        const QString key = QLatin1String(field.key);
        if (file_.contains(key) &&
            !restore(window_.findChild<QObject*>(QLatin1String(field.control)), file_.value(key), field.byData))
            unlisted_.append(int(&field - kControls));
    }
}

void MeterSettings::restoreZoom()
{
    // A span from 0 up to the highest rate's band; the window shows it within the band of
    // the moment.
    PlotZoom& zoom = window_.zoom();
    const auto low = decimalNumber(file_.value(kSpanLow));
    const auto high = decimalNumber(file_.value(kSpanHigh));
    if (low && high && *low >= 0 && *high > *low)
        zoom.setWantedSpan(meter::FrequencySpan{*low, *high});
    if (const auto top = decimalNumber(file_.value(kTop)); top && *top >= meter::kLowestTopDb && *top <= meter::kHighestTopDb)
        zoom.setTopDb(*top);
}

void MeterSettings::watchZoom()
{
    PlotZoom& zoom = window_.zoom();
    connect(&zoom, &PlotZoom::changed, this, [this, &zoom] {
        if (const std::optional<meter::FrequencySpan> span = zoom.wantedSpan()) {
            file_.setValue(kSpanLow, decimalText(span->lowHz));
            file_.setValue(kSpanHigh, decimalText(span->highHz));
        } else {
            file_.remove(kSpanLow);
            file_.remove(kSpanHigh);
        }
        write(kTop, decimalText(zoom.topDb()));
    });
}

void MeterSettings::restoreListedControls()
{
    // Until the user chooses another, the one kept is chosen as soon as it is listed.
    for (qsizetype index = unlisted_.size() - 1; index >= 0; --index) {
        const ControlField& field = kControls[unlisted_[index]];
        if (restore(window_.findChild<QObject*>(QLatin1String(field.control)),
                    file_.value(QLatin1String(field.key)), field.byData))
            unlisted_.removeAt(index);
    }
}

void MeterSettings::restoreGeometry()
{
    const auto width = wholeNumber(file_.value(kWidth));
    const auto height = wholeNumber(file_.value(kHeight));
    QSize size = window_.size();
    if (width && height && *width <= kLargestSide && *height <= kLargestSide && window_.restoreSize({*width, *height}))
        size = window_.size();
    // A place on no screen now (a screen gone, numbers out of any range) is not taken: the
    // window opens beside the main window instead.
    const auto x = wholeNumber(file_.value(kX));
    const auto y = wholeNumber(file_.value(kY));
    if (!x || !y || std::abs(*x) > kLargestSide || std::abs(*y) > kLargestSide)
        return;
    const QRect frame(QPoint(*x, *y), size);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (std::ranges::any_of(screens, [&](const QScreen* screen) { return screen->availableGeometry().intersects(frame); }))
        window_.restorePlacement(frame.topLeft());
}

void MeterSettings::watchControls()
{
    for (const ControlField& field : kControls) {
        const QString key = QLatin1String(field.key);
        QObject* control = window_.findChild<QObject*>(QLatin1String(field.control));
        if (auto* box = qobject_cast<QComboBox*>(control); box && field.byData)
            connect(box, &QComboBox::activated, this, [this, key, box, row = int(&field - kControls)] {
                unlisted_.removeAll(row);
                write(key, box->currentData());
            });
        else if (auto* box = qobject_cast<QComboBox*>(control))
            connect(box, &QComboBox::currentIndexChanged, this, [this, key](int index) { write(key, index); });
        else if (auto* check = qobject_cast<QCheckBox*>(control))
            connect(check, &QCheckBox::toggled, this, [this, key](bool checked) { write(key, checked); });
        // Its action follows what the user shows and hides, not the window's own closing.
        else if (auto* dock = qobject_cast<QDockWidget*>(control))
            connect(dock->toggleViewAction(), &QAction::toggled, this, [this, key](bool shown) { write(key, shown); });
        else if (auto* group = qobject_cast<QActionGroup*>(control))
            connect(group, &QActionGroup::triggered, this,
                    [this, key, group](QAction* action) { write(key, group->actions().indexOf(action)); });
        else if (auto* action = qobject_cast<QAction*>(control))
            connect(action, &QAction::toggled, this, [this, key](bool checked) { write(key, checked); });
        else if (auto* spin = qobject_cast<QSpinBox*>(control))
            connect(spin, &QSpinBox::valueChanged, this, [this, key](int value) { write(key, value); });
        else if (auto* spin = qobject_cast<QDoubleSpinBox*>(control))
            connect(spin, &QDoubleSpinBox::valueChanged, this, [this, key](double value) { write(key, value); });
    }
}

void MeterSettings::write(const QString& key, const QVariant& value)
{
    file_.setValue(key, value);
    file_.sync();
}

void MeterSettings::writeGeometry()
{
    geometryDue_.stop();
    const QPoint place = window_.pos();
    file_.setValue(kX, place.x());
    file_.setValue(kY, place.y());
    file_.setValue(kWidth, window_.width());
    write(kHeight, window_.height());
}

bool MeterSettings::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (window_.isVisible())
            geometryDue_.start();
        break;
    case QEvent::Show:
        write(kOpen, true);
        geometryDue_.start();
        break;
    // Closed by its user; a window that goes with the program stays open for the next run.
    case QEvent::Close:
        writeGeometry();
        write(kOpen, false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quavera
