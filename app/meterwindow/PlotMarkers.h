#pragma once
// The markers on the measuring window's spectrum and its peak list. Up to four markers,
// set, picked and moved with the mouse and the keys on the plot, drawn over it by a layer of
// their own, read under it in a line each (frequency, level, note, and the difference from
// the first); the crosshair and the markers land on a peak within a few pixels of the mouse.
// The peak list, in a dock the View menu shows, lists the strongest peaks of the trace shown,
// as many as its count asks. The numbers come from display/meter/Markers.h and
// analysis/meter/PeakList.h; the pixels from the plot's own axis, whatever span it shows.
//
// Mouse: a click on the grid sets a marker (with four set, moves the active one there); a
// click on a marker picks it up, a drag moves it; a right click on a marker removes it.
// Keys, with the plot focused: M sets a marker (at the crosshair, else on the strongest
// peak); 1 to 4 make that marker active; Left and Right move the active marker a pixel,
// with Shift ten, with Ctrl to the next peak; Delete removes it, Shift+Delete all.

#include "analysis/meter/WindowFunction.h"
#include "display/meter/Markers.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QDockWidget;
class QGridLayout;
class QLabel;
class QSpinBox;
class QTableWidget;
class QWidget;

namespace quavera {

class MeterPlot;

class PlotMarkers : public QObject {
    Q_OBJECT
public:
    // Draws over plot and takes its mouse and keys; the readouts' line and the dock are made
    // here for the window to lay out (the dock's parent is the window, window).
    PlotMarkers(MeterPlot& plot, QWidget& window);
    ~PlotMarkers() override;

    QWidget& readouts() { return *readouts_; }
    QDockWidget& peakListDock() { return *dock_; }

    // The transform's window, which the peaks are read through.
    void setWindow(meter::WindowFunction window);
    // The readouts and the list from the trace the plot shows now.
    void refresh();

    const meter::MarkerSet& markers() const { return markers_; }
    std::vector<meter::MarkerReading> readings() const;
    // Each marker's readout, as its line under the plot shows it.
    QStringList readingTexts() const;
    // The peaks the list shows: none while it is hidden, or while the plot shows the
    // difference from a reference.
    std::vector<meter::Peak> listedPeaks() const;
    // The lists in the CSV's comment lines: the markers set, the peaks while the list shows;
    // neither while the plot shows a difference.
    std::string csvComments() const;
    // "Marker 2", for the plot's description.
    static QString markerName(int number);

signals:
    // A marker was set, moved or removed.
    void markersChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Layer;
    bool mouse(QEvent* event);
    bool key(QEvent* event);
    void changed();
    void place(double hz);
    meter::FrequencyAxis axis() const;
    // Not while the plot shows the difference from a reference: its peaks are no tones.
    bool peaksAreTones() const;

    MeterPlot& plot_;
    meter::WindowFunction window_ = meter::WindowFunction::Hann;
    meter::MarkerSet markers_;
    int dragged_ = 0; // the marker the mouse moves, 0 for none
    Layer* layer_;
    QWidget* readouts_;
    QString keys_; // how to set, move and remove markers
    std::vector<QLabel*> readingLabels_;
    QDockWidget* dock_;
    QSpinBox* countBox_;
    QTableWidget* table_;
};

} // namespace quavera
