#pragma once
// The main window on a simulated driver, for the window tests: the window shown and active,
// with the About box beside it as at start-up, and the steps a person takes (select a
// button, "Start", a block arrives, "Stop").

#include "app/mainwindow/Unit1.h"
#include "app/mainwindow/Unit2.h"
#include "tests/support/SimulatedWaveInDriver.h"

#include <QApplication>
#include <QLabel>
#include <QList>
#include <QStringList>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace quavera::test {

struct WindowFixture {
    SimulatedWaveInDriver driver;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TForm2> about;

    WindowFixture()
    {
        form = std::make_unique<TForm1>(driver);
        mark();
        about = std::make_unique<TForm2>();
        Form1 = form.get();
        Form2 = about.get();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    ~WindowFixture()
    {
        Form1 = nullptr;
        Form2 = nullptr;
    }

    void select(QRadioButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, 8)); }
    void start()
    {
        QTest::mouseClick(form->BTOpen, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(); // the open notification queues the buffers
    }
    void stop() { QTest::mouseClick(form->BTClose, Qt::LeftButton); }
    void deliver(const std::vector<std::uint8_t>& block)
    {
        driver.feed(block);
        QCoreApplication::sendPostedEvents();
    }
    // One run at the present settings with one block of `bytes`, then "Stop".
    void run(const std::vector<std::uint8_t>& block)
    {
        start();
        deliver(block);
        stop();
    }

    AnalysisState& analysis() { return form->analysis; }
    const Canvas& canvas() const { return form->wave->GetCanvas(); }
    // Paints the whole canvas red, a colour no plot uses; every plot covers all of it, so
    // plotted() tells whether a plot was drawn since. The pen is left black, as found.
    void mark()
    {
        Canvas& c = form->wave->GetCanvas();
        c.SetPenColor(clRed);
        c.SetBrushColor(clRed);
        c.Rectangle(0, 0, c.Width(), c.Height());
        c.SetPenColor(clBlack);
    }
    bool plotted() const
    {
        const Canvas& c = canvas();
        return std::none_of(c.Pixels().begin(), c.Pixels().end(),
                            [&c](std::uint32_t p) { return c.Layout().ColorOf(p) == clRed; });
    }
};

// Every test starts from a fresh window; a box left open by a failed one is closed.
inline void closeLeftOverModals()
{
    while (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
}

// A sine of `period` samples around the zero line, `count` bytes.
inline std::vector<std::uint8_t> sine(std::size_t count, double period, double amplitude = 100)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(
            std::lround(128 + amplitude * std::sin(2 * std::numbers::pi * double(i) / period)));
    return bytes;
}

inline bool isWaveformPlot(const Canvas& c) { return c.Pixel(100, 16) == clBlue && c.Pixel(100, 144) == clBlue; }
inline bool isSpectrumPlot(const Canvas& c) { return c.Pixel(100, 16) == clAqua && c.Pixel(100, 159) == clBlack; }
inline bool hasCursorAt(const Canvas& c, int column)
{
    return c.Pixel(column, 8) == clBlack && c.Pixel(column, 120) == clBlack;
}

// What the main window's own controls show, one text each: the labels' captions, the readout,
// the title and each button's state (not the save dialog the window keeps hidden).
inline QStringList captionsOf(TForm1& w)
{
    QStringList texts;
    for (QLabel* label : w.centralWidget()->findChildren<QLabel*>())
        texts << label->objectName() + '=' + label->text() + (label->isVisible() ? "" : " hidden");
    texts << "Edit1=" + w.Edit1->text() << "title=" + w.windowTitle();
    for (QAbstractButton* button : w.centralWidget()->findChildren<QAbstractButton*>())
        texts << button->objectName() + '=' + button->text() + (button->isEnabled() ? "" : " disabled") +
                     (button->isChecked() ? " checked" : "");
    return texts;
}

inline QList<QRadioButton*> optionButtons(TForm1& f)
{
    return {f.RadioButton1, f.RadioButton2, f.RadioButton3, f.RadioButton4, f.RadioButton5,
            f.RadioButton6, f.RadioButton7, f.RadioButton8, f.RadioButton9, f.RadioButton10};
}

} // namespace quavera::test
