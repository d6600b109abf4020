#include "app/meterwindow/MeterArrangement.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QWidget>

#include <vector>

namespace quavera {

namespace {

constexpr int kWideColumns = 8;
constexpr int kNarrowColumns = 4;

} // namespace

MeterArrangement::MeterArrangement(QWidget& inputRow, QGridLayout& controls, QHBoxLayout& readouts,
                                   QBoxLayout& column, QWidget& cursorCaption, QWidget& cursorLabel)
    : inputRow_(inputRow), controls_(controls), readouts_(readouts), column_(column), cursorCaption_(cursorCaption),
      cursorLabel_(cursorLabel)
{
}

// The input row's widgets in their order: in one line, or a caption and its box a line of
// a grid (a widget without a caption on a line of its own).
void MeterArrangement::arrangeInputRow(bool narrow)
{
    QLayout* old = inputRow_.layout();
    if (!old)
        return;
    std::vector<QWidget*> widgets;
    while (QLayoutItem* item = old->takeAt(0)) {
        if (item->widget())
            widgets.push_back(item->widget());
        delete item;
    }
    const QMargins margins = old->contentsMargins();
    delete old;
    if (!narrow) {
        auto* line = new QHBoxLayout(&inputRow_);
        line->setContentsMargins(margins);
        for (QWidget* widget : widgets)
            line->addWidget(widget);
        line->addStretch(1);
        inputRow_.updateGeometry();
        return;
    }
    auto* grid = new QGridLayout(&inputRow_);
    grid->setContentsMargins(margins);
    int row = 0;
    for (std::size_t i = 0; i < widgets.size(); ++i, ++row) {
        const auto* caption = qobject_cast<QLabel*>(widgets[i]);
        if (caption && caption->buddy() && i + 1 < widgets.size() && widgets[i + 1] == caption->buddy()) {
            grid->addWidget(widgets[i], row, 0);
            grid->addWidget(widgets[++i], row, 1, Qt::AlignLeft);
        } else {
            grid->addWidget(widgets[i], row, 0, 1, 2, Qt::AlignLeft);
        }
    }
    grid->setColumnStretch(1, 1);
    inputRow_.updateGeometry();
}

// Each item keeps its order: row r, column c of the wide grid is row 2r + c/4, column c%4 of
// the narrow one; what stands past the last column (the stretch) stays past it.
void MeterArrangement::setNarrow(bool narrow)
{
    if (narrow == narrow_)
        return;
    arrangeInputRow(narrow);
    struct Placed {
        QLayoutItem* item;
        int row, column;
    };
    std::vector<Placed> items;
    for (int i = controls_.count() - 1; i >= 0; --i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        controls_.getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        items.push_back({controls_.takeAt(i), row, column});
    }
    for (const Placed& placed : items) {
        int row = placed.row, column = placed.column;
        if (narrow) {
            row = column >= kWideColumns ? 0 : 2 * placed.row + column / kNarrowColumns;
            column = column >= kWideColumns ? kNarrowColumns : column % kNarrowColumns;
        } else {
            row = column >= kNarrowColumns ? 0 : placed.row / 2;
            column = column >= kNarrowColumns ? kWideColumns : column + kNarrowColumns * (placed.row % 2);
        }
        controls_.addItem(placed.item, row, column);
    }
    // Stretch only in the last column: the controls keep to their widths.
    for (int c = 0; c <= kWideColumns; ++c)
        controls_.setColumnStretch(c, c == (narrow ? kNarrowColumns : kWideColumns) ? 1 : 0);

    if (narrow) {
        readouts_.removeWidget(&cursorCaption_);
        readouts_.removeWidget(&cursorLabel_);
        cursorLine_ = new QHBoxLayout;
        cursorLine_->addWidget(&cursorCaption_);
        cursorLine_->addWidget(&cursorLabel_);
        cursorLine_->addStretch(1);
        column_.insertLayout(column_.indexOf(&readouts_) + 1, cursorLine_);
    } else {
        cursorLine_->removeWidget(&cursorCaption_);
        cursorLine_->removeWidget(&cursorLabel_);
        const int at = readouts_.count() - 1;  // before the line's closing stretch
        readouts_.insertWidget(at, &cursorLabel_);
        readouts_.insertWidget(at, &cursorCaption_);
        delete cursorLine_;
        cursorLine_ = nullptr;
    }
    narrow_ = narrow;
}

} // namespace quavera
