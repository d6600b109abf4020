#pragma once
// The measuring window's reference trace and its menu: keep the trace the plot shows (the
// average where there is one, else the last block) as a reference drawn beside the live one,
// clear it, save it as CSV or load it from a CSV the window wrote (its own file, or a view's
// export), and show the live trace as its difference from the reference. The arithmetic and
// the file's format are the core's (display/meter/ReferenceTrace.h); this puts them into the
// traces and the scale the plot is given.
//
// The choice of the difference is kept by MeterSettings (its action, "differenceAction");
// the reference itself lasts until it is cleared or the program ends, as the view does.

#include "app/meterwindow/MeterPlot.h"
#include "display/meter/ReferenceTrace.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace quavera {

class ReferenceMenu : public QObject {
    Q_OBJECT
public:
    // viewCsv gives the view's CSV now, whose lines naming the settings go with a reference
    // kept; window is the dialogs' and message boxes' parent, and owns the menu.
    ReferenceMenu(QWidget& window, std::function<std::string()> viewCsv);

    QMenu* menu() const { return menu_; }

    // The traces and scale the plot draws: the reference beside the view's own, or with the
    // difference chosen the main trace less the reference on a scale around 0 dB. The view's
    // main trace is remembered as the one to keep.
    MeterPlot::Traces drawn(MeterPlot::Traces traces);
    void setViewScale(const MeterPlot::Scale& scale) { viewScale_ = scale; }
    MeterPlot::Scale scale() const;

    const std::optional<meter::ReferenceTrace>& reference() const { return reference_; }
    bool differenceShown() const;

    // What the menu's items do. save raises EInOutError for the application's error box;
    // load tells the user why a file was refused and keeps the reference there was.
    void keep();
    void clear();
    void save(const QString& fileName);
    bool load(const QString& fileName);

signals:
    // The reference or the choice of the difference changed: the view is drawn again.
    void changed();

private:
    void setReference(std::optional<meter::ReferenceTrace> reference);
    void refuse(const QString& fileName, const QString& why);
    // The file to save to (or to load), from the dialog; empty when none was chosen.
    QString chooseFile(bool save);

    QWidget& window_;
    std::function<std::string()> viewCsv_;
    QMenu* menu_;
    QAction* clearAction_;
    QAction* saveAction_;
    QAction* differenceAction_;
    std::optional<meter::ReferenceTrace> reference_;
    MeterPlot::Scale viewScale_;
    // The view's main trace as last drawn, and what it is.
    std::vector<double> shown_;
    double shownBinHz_ = 0;
    bool shownIsAverage_ = false;
};

} // namespace quavera
