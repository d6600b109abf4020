#pragma once
// The measuring window's controls laid out wide (the input's controls in a line, the others
// in two rows of eight, the readouts in one line) or narrow (the input's controls a caption
// and its box a line, the others in four columns, the cursor's readout on a line of its
// own), so that the window fits beside the main window on a small screen with every
// control whole.

class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QWidget;

namespace quavera {

class MeterArrangement {
public:
    // inputRow: a widget whose line of captions (labels with a buddy), boxes and others
    // (then a stretch) is laid out again; controls: the grid as the form lays it out wide;
    // readouts: the line of readouts, whose cursor caption and label move to a line of their
    // own below it when narrow; both in column.
    MeterArrangement(QWidget& inputRow, QGridLayout& controls, QHBoxLayout& readouts, QBoxLayout& column,
                     QWidget& cursorCaption, QWidget& cursorLabel);

    void setNarrow(bool narrow);
    bool narrow() const { return narrow_; }

private:
    void arrangeInputRow(bool narrow);

    QWidget& inputRow_;
    QGridLayout& controls_;
    QHBoxLayout& readouts_;
    QBoxLayout& column_;
    QWidget& cursorCaption_;
    QWidget& cursorLabel_;
    QHBoxLayout* cursorLine_ = nullptr;
    bool narrow_ = false;
};

} // namespace quavera
