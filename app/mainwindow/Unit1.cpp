#include "app/mainwindow/Unit1.h"

#include "app/mainwindow/Unit2.h"
#include "app/mainwindow/export/SpectrumFile.h"
#include "analysis/Spectrum.h"
#include "display/Cursor.h"
#include "display/PlotDescription.h"
#include "display/Plots.h"
#include "base/text/WholeNumber.h"
#include "platform/standin/vcl/Application.h"
#include "platform/standin/vcl/Errors.h"
#include "platform/standin/vcl/RadioGroup.h"

#include "QuaveraVersion.h"

#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <limits>

namespace quavera {

namespace {

constexpr int kClientWidth = 330;
constexpr int kClientHeight = 418;

// The rate of a sampling-rate button, found while compiling.
consteval const SamplingRate& rateOf(std::string_view button)
{
    for (const RateChoice& choice : kRateChoices) {
        if (button != choice.button)
            continue;
        // Matched by value: the checked builds' null-pointer checks make a pointer test
        // no constant expression.
        for (const SamplingRate& rate : kSamplingRates) {
            if (rate.hz == choice.hz)
                return rate;
        }
    }
    throw "no sampling-rate button of that name";
}

} // namespace

TForm1::TForm1(WaveInDriver& driver, QWidget* parent) : TForm(parent)
{
    setupUi(this);
    ApplyFontPixelSizes(this);
    Label9->setText(QStringLiteral("V") + QLatin1String(kVersion));
    for (TLabel* label : findChildren<TLabel*>())
        label->AdjustBounds();
    wave->SetCanvasSize(kPlotWidth, kPlotHeight);
    SpinEdit1->SetBounds(0, kPlotWidth);
    SpinEdit1->SetValue(0);

    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    centralWidget()->setFixedSize(kClientWidth, kClientHeight);
    setFixedSize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
    CenterOnScreen();
    BTOpen->setFocus();

    WaveIn = new TEnhWaveIn(this, driver);
    WaveIn->setSamples(22050);
    WaveIn->setMaxBuffers(3);
    WaveIn->OnData = [this](QObject* sender, char* data, std::int32_t size) {
        RunHandler([&] { WaveInData(sender, data, size); });
    };

    new TRadioGroupKeys({RadioButton1, RadioButton2});
    new TRadioGroupKeys({RadioButton3, RadioButton5, RadioButton4, RadioButton6, RadioButton7, RadioButton8});
    new TRadioGroupKeys({RadioButton9, RadioButton10});

    // The save dialog is made at the first "Save Spectrum": Qt's file dialog builds its
    // views, its file system model and the model's thread as it is made, which was a third
    // of the window's start-up.
    SaveDialog1 = nullptr;

    tmswheel1 = new tmswheel(this);
    tmswheel1->OnWheelEvent = [this](std::int32_t zdelta, std::int32_t xpos, std::int32_t ypos,
                                     std::int32_t ScrollLines) {
        RunHandler([&] { tmswheel1WheelEvent(zdelta, xpos, ypos, ScrollLines); });
    };

    wave->SetDescriber([this] {
        return QString::fromStdString(
            plotShowsSpectrum()
                ? describeSpectrum(analysis, analysis.NyquistHz, analysis.CursorPos)
                : describeWaveform(analysis.LastData.data(), analysis.LastSize, analysis.SpanMs,
                                   analysis.CursorPos));
    });

    connectHandlers();
    FormCreate(this);
}

TForm1::~TForm1()
{
    // The device closes before the controls that its blocks are drawn on go away.
    delete WaveIn;
    WaveIn = nullptr;
    // The base destructor closes the window, which moves the focus away from the controls;
    // the spin edit then tidies its text and fires its change. No handler of this window
    // may run once its own part is gone.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

void TForm1::connectRate(QRadioButton* button, void (TForm1::*handler)(QObject*))
{
    // A choice's handler runs when the user selects it; selecting it again runs nothing.
    connect(button, &QRadioButton::toggled, this, [this, button, handler](bool checked) {
        if (checked)
            RunHandler([&] { (this->*handler)(button); });
    });
}

void TForm1::connectHandlers()
{
    connect(BTOpen, &QPushButton::clicked, this, Guarded([this] { BTOpenClick(BTOpen); }));
    connect(BTClose, &QPushButton::clicked, this, Guarded([this] { BTCloseClick(BTClose); }));
    connectRate(RadioButton1, &TForm1::RadioButton1Click);
    connectRate(RadioButton2, &TForm1::RadioButton2Click);
    connectRate(RadioButton3, &TForm1::RadioButton3Click);
    connectRate(RadioButton4, &TForm1::RadioButton4Click);
    connectRate(RadioButton5, &TForm1::RadioButton5Click);
    connectRate(RadioButton6, &TForm1::RadioButton6Click);
    connectRate(RadioButton7, &TForm1::RadioButton7Click);
    connectRate(RadioButton8, &TForm1::RadioButton8Click);
    connect(SpinEdit1, &TSpinEdit::Change, this, Guarded([this] { SpinEdit1Change(SpinEdit1); }));
    Edit1->installEventFilter(this);
    connect(Exit1, &QAction::triggered, this, Guarded([this] { Exit1Click(Exit1); }));
    connect(About1, &QAction::triggered, this, Guarded([this] { About1Click(About1); }));
    connect(SaveSpectrum1, &QAction::triggered, this,
            Guarded([this] { SaveSpectrum1Click(SaveSpectrum1); }));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1) {
        // A release belongs to Edit1 only if the key went down there: the Enter that closed
        // the error box is released after the focus came back, and must not raise the box
        // again. The Tab whose press moved the focus here counts as pressed here.
        switch (event->type()) {
        case QEvent::KeyPress:
            keysDownInEdit1_.insert(static_cast<QKeyEvent*>(event)->key());
            break;
        case QEvent::FocusIn:
            if (const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
                // With Shift, Tab is released as Backtab, or as Tab once Shift is up.
                keysDownInEdit1_.insert(Qt::Key_Tab);
                if (reason == Qt::BacktabFocusReason)
                    keysDownInEdit1_.insert(Qt::Key_Backtab);
            }
            break;
        case QEvent::FocusOut:
            keysDownInEdit1_.clear();
            break;
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // A key held down repeats its press, not its release.
            if (!key->isAutoRepeat() && keysDownInEdit1_.remove(key->key())) {
                int code = key->key();
                RunHandler([&] { Edit1KeyUp(Edit1, code, key->modifiers()); });
            }
            break;
        }
        default:
            break;
        }
    }
    return TForm::eventFilter(watched, event);
}

// --- Recording control ---

void TForm1::FormCreate(QObject*)
{
    BTClose->setEnabled(false);
    Label7->SetCaption(QStringLiteral("mS"));
    analysis.SampleStep = 1;
    analysis.NyquistHz = 11025;
    analysis.SpanMs = 93;
    analysis.Busy = 0;
    analysis.CursorPos = 0;
    analysis.RunMode = "none";
    analysis.LastSize = 0;
    describeForAssistiveTools();
}

void TForm1::setOptionButtonsEnabled(bool enabled)
{
    for (QRadioButton* button : {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5,
                                 RadioButton6, RadioButton7, RadioButton8, RadioButton9, RadioButton10})
        button->setEnabled(enabled);
}

void TForm1::BTOpenClick(QObject*)
{
    BTOpen->setEnabled(false);
    BTClose->setEnabled(true);
    if (RadioButton1->isChecked()) {
        WaveIn->setBufferSize(kTimeBlockBytes);
        Label1->show();
        Label2->show();
        analysis.RunMode = "time";
    } else {
        WaveIn->setBufferSize(std::int64_t{kSpectrumPoints} * analysis.SampleStep);
        Label1->hide();
        Label2->hide();
        analysis.RunMode = "freq";
    }
    setOptionButtonsEnabled(false);
    WaveIn->Open();
}

void TForm1::BTCloseClick(QObject*)
{
    BTOpen->setEnabled(true);
    BTClose->setEnabled(false);
    WaveIn->Close();
    setOptionButtonsEnabled(true);
}

void TForm1::WaveInData(QObject* sender, char* data, std::int32_t size)
{
    Update();
    if (analysis.Busy == 1) {
        droppedBytes_ += static_cast<std::uint64_t>(std::max(size, 0));
        return;
    }
    if (RadioButton1->isChecked()) {
        const std::int32_t copied = std::clamp(size, 0, kTimeBlockBytes);
        std::memcpy(analysis.LastData.data(), data, static_cast<std::size_t>(copied));
        analysis.LastSize = copied;
        TimeCalc(sender, analysis.LastData.data(), analysis.LastSize);
    } else {
        FreqCalc(sender, data, size);
    }
}

void TForm1::applyRate(const SamplingRate& rate, QObject* Sender)
{
    WaveIn->setSamples(rate.recordedHz);
    analysis.SampleStep = rate.sampleStep;
    analysis.NyquistHz = rate.nyquistHz;
    analysis.SpanMs = rate.spanMs;
    if (RadioButton1->isChecked())
        RadioButton1Click(Sender);
    else
        RadioButton2Click(Sender);
}

void TForm1::RadioButton3Click(QObject* Sender) { applyRate(rateOf("RadioButton3"), Sender); }
void TForm1::RadioButton4Click(QObject* Sender) { applyRate(rateOf("RadioButton4"), Sender); }
void TForm1::RadioButton5Click(QObject* Sender) { applyRate(rateOf("RadioButton5"), Sender); }
void TForm1::RadioButton6Click(QObject* Sender) { applyRate(rateOf("RadioButton6"), Sender); }
void TForm1::RadioButton7Click(QObject* Sender) { applyRate(rateOf("RadioButton7"), Sender); }
void TForm1::RadioButton8Click(QObject* Sender) { applyRate(rateOf("RadioButton8"), Sender); }

void TForm1::RadioButton1Click(QObject*)
{
    Label5->SetCaption(QStringLiteral("mS"));
    Label7->SetCaption(QStringLiteral("ms"));
    Label8->SetCaption(QString::number(analysis.SpanMs));
    describeForAssistiveTools();
}

void TForm1::RadioButton2Click(QObject*)
{
    Label5->SetCaption(QStringLiteral("Hz"));
    Label7->SetCaption(QStringLiteral("Hz"));
    Label8->SetCaption(QString::number(analysis.NyquistHz));
    describeForAssistiveTools();
}

void TForm1::Exit1Click(QObject*)
{
    close();
}

// --- Plots ---

void TForm1::FreqCalc(QObject*, const char* data, std::int32_t size)
{
    analysis.Busy = 1;
    const SampleWindow window = RadioButton9->isChecked() ? SampleWindow::None : SampleWindow::Hamming;
    // A block cut short (the last one of a recording, say) lacks some of the samples the
    // spectrum takes; they count as silence rather than as whatever the buffer held before.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    const std::int32_t needed = (kSpectrumPoints - 1) * analysis.SampleStep + 1;
    if (size < needed) {
        const std::size_t kept = static_cast<std::size_t>(std::max(size, 0));
        std::memcpy(filledBlock_.data(), bytes, kept);
        std::fill(filledBlock_.begin() + static_cast<std::ptrdiff_t>(kept), filledBlock_.end(), std::uint8_t{128});
        bytes = filledBlock_.data();
    }
    computeSpectrum(bytes, analysis.SampleStep, window, analysis);
    Draw(analysis.DataRe);
    analysis.Busy = 0;
}

void TForm1::Draw(const SpectrumArray& values)
{
    drawSpectrum(wave->GetCanvas(), values, analysis.CursorPos);
    drawn_ = PlotKind::Spectrum;
    nameThePlot();
    wave->ShowCanvas();
}

void TForm1::TimeCalc(QObject*, const std::uint8_t* data, std::int32_t size)
{
    analysis.Busy = 1;
    // With no retained block (size 0) this draws the empty plot: grid, zero line and
    // cursor, and reads no sample.
    drawWaveform(wave->GetCanvas(), data, size, analysis.CursorPos);
    drawn_ = PlotKind::Waveform;
    nameThePlot();
    wave->ShowCanvas();
    analysis.Busy = 0;
}

// --- Measurement cursor ---

std::int32_t TForm1::fullScale() const
{
    const QString caption = Label8->Caption();
    const std::optional<std::int32_t> n = readWholeNumber(caption.toStdString());
    if (!n)
        throw EConvertError("'" + caption.toStdString() + "' is not a valid integer value");
    return *n;
}

void TForm1::redraw(QObject* Sender)
{
    if (RadioButton2->isChecked())
        Draw(analysis.DataRe);
    else
        TimeCalc(Sender, analysis.LastData.data(), analysis.LastSize);
}

void TForm1::SpinEdit1Change(QObject* Sender)
{
    if (analysis.RunMode == "none")
        return;
    if (analysis.RunMode == "freq" && RadioButton1->isChecked())
        return;
    analysis.CursorPos = SpinEdit1->Value();
    redraw(Sender);
    Edit1->setText(QString::number(readoutOf(fullScale(), analysis.CursorPos)));
}

void TForm1::Edit1KeyUp(QObject* Sender, int&, Qt::KeyboardModifiers)
{
    const std::int32_t v = readWholeNumber(Edit1->text().toStdString()).value_or(0);
    const std::optional<std::int32_t> position = cursorPosOf(v, fullScale());
    if (!position)
        throw EInvalidOp();
    analysis.CursorPos = *position;
    if (analysis.RunMode != "none")
        redraw(Sender);
    else
        wave->DescriptionChanged();
}

void TForm1::tmswheel1WheelEvent(std::int32_t zdelta, std::int32_t, std::int32_t, std::int32_t)
{
    // A typed value far out of the bounds plus the notches must not overflow; the spin
    // edit brings the sum into its bounds anyway.
    const std::int64_t value = std::int64_t{SpinEdit1->Value()} + zdelta / 120;
    SpinEdit1->SetValue(static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max())));
}

// --- What screen readers are told ---

bool TForm1::plotShowsSpectrum() const
{
    // Until the first plot, the one the display mode would draw.
    return drawn_ ? *drawn_ == PlotKind::Spectrum : RadioButton2->isChecked();
}

void TForm1::nameThePlot()
{
    // Asked at every plot: the name is compared only when the kind of plot changed.
    const bool spectrum = plotShowsSpectrum();
    if (namedSpectrum_ == spectrum)
        return;
    namedSpectrum_ = spectrum;
    const QString name = spectrum ? QStringLiteral("Spectrum plot") : QStringLiteral("Waveform plot");
    if (wave->accessibleName() != name)
        wave->setAccessibleName(name);
}

void TForm1::describeForAssistiveTools()
{
    const QString readout = RadioButton2->isChecked() ? QStringLiteral("Frequency at the cursor, in Hz")
                                                      : QStringLiteral("Time at the cursor, in ms");
    if (Edit1->accessibleDescription() != readout)
        Edit1->setAccessibleDescription(readout);
    nameThePlot();
    wave->DescriptionChanged();
}

// --- Spectrum export ---

void TForm1::SaveSpectrum1Click(QObject*)
{
    if (analysis.RunMode != "freq") {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                        QStringLiteral("No spectrum to save"), QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        box.exec();
        return;
    }
    if (!SaveDialog1) {
        // The export replaces a file without asking, so the dialog does not ask either.
        SaveDialog1 = new TSaveDialog(this);
        SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
        SaveDialog1->setDefaultSuffix(QStringLiteral("csv"));
        SaveDialog1->SetFilter(QStringLiteral("csv"));
        SaveDialog1->selectFile(QStringLiteral("*.*"));
    }
    if (SaveDialog1->exec() != QDialog::Accepted)
        return;
    const QString fileName = SaveDialog1->selectedFiles().value(0);
    if (fileName.isEmpty())
        return;
    SaveDialog1->selectFile(fileName);
    // Nothing is dispatched from here on, so the file holds the spectrum of the block
    // processed last before the dialog closed.
    WriteSpectrumFile(QFile::encodeName(fileName).toStdString(), Label8->Caption().toStdString(),
                      analysis.DataRe);
}

// --- About box ---

void TForm1::About1Click(QObject*)
{
    if (Form2)
        Form2->ShowModal();
}

} // namespace quavera
