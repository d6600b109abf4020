#pragma once
// The main window with the measuring window beside it, as the program builds them, on the
// simulated driver and a directory of sources the test scripts.
#include "tests/app/WindowFixture.h"
#include "app/meterwindow/MeterWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace quavera::test {

// A directory of sources whose answers the test sets; changed() tells the listeners.
struct FakeSourceDirectory : SourceDirectory {
    bool answers = true;
    std::vector<AudioSource> list{{"mic", "Built-in Microphone"}, {"usb", "USB Headset"}};
    std::string defaultName = "mic";
    std::string chosen;
    std::string recording = "mic";
    std::map<ListenerId, std::function<void()>> listeners;
    ListenerId nextId = 1;

    void changed()
    {
        for (auto& [id, listener] : listeners)
            listener();
    }
    bool serverAnswers() const override { return answers; }
    bool sourcesListed() const override { return answers; }
    std::vector<AudioSource> sources() const override { return answers ? list : std::vector<AudioSource>{}; }
    std::string defaultSourceName() const override { return answers ? defaultName : ""; }
    void chooseSource(std::string name) override { chosen = std::move(name); }
    std::string chosenSource() const override { return chosen; }
    std::string recordingSourceName() const override { return answers ? recording : ""; }
    ListenerId addChangeListener(std::function<void()> listener) override
    {
        listeners[nextId] = std::move(listener);
        return nextId++;
    }
    void removeChangeListener(ListenerId id) override { listeners.erase(id); }
};

// The number a readout starts with ("999.92 Hz", "−6.0 dBFS"); NaN when it holds none.
inline double numberIn(const QLabel* label)
{
    QString text = label->text();
    text.replace(QChar(0x2212), QLatin1Char('-'));
    bool ok = false;
    const double value = text.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    return ok ? value : std::nan("");
}

// The main window with the measuring window beside it, as the program builds them.
struct MeterFixture : WindowFixture {
    FakeSourceDirectory directory;
    std::unique_ptr<MeterWindow> meter;
    double phase = 0; // of the tone fed, carried from block to block
    std::vector<std::uint8_t> lastBlock; // the last block fed

    // With a float capture, the window records on its own (in float, by default).
    explicit MeterFixture(FloatCapture* floatCapture = nullptr)
    {
        meter = std::make_unique<MeterWindow>(*form->WaveIn, *form, [this] { return form->DroppedBytes(); }, driver,
                                              directory, floatCapture);
    }
    ~MeterFixture() { meter.reset(); }

    void open()
    {
        meter->open();
        QVERIFY(QTest::qWaitForWindowExposed(meter.get()));
    }
    // Frequency display at a rate of the main window, then "Start".
    void startFrequency(QRadioButton* rate)
    {
        select(form->RadioButton2);
        select(rate == form->RadioButton3 ? form->RadioButton6 : form->RadioButton3);
        select(rate);
        start();
    }
    // `blocks` blocks of the length the main window asked for, of a sine of hz at dbfs
    // (0 dBFS: 127.5 steps around 128), plus a second sine when asked.
    void feedTone(double hz, double dbfs, int blocks = 1, double secondHz = 0, double secondDbfs = -200)
    {
        const double rate = form->WaveIn->samples();
        const auto size = std::size_t(form->WaveIn->BufferSize());
        const double a = 127.5 * std::pow(10, dbfs / 20);
        const double b = 127.5 * std::pow(10, secondDbfs / 20);
        for (int n = 0; n < blocks; ++n) {
            std::vector<std::uint8_t> block(size);
            for (std::size_t i = 0; i < size; ++i) {
                const double t = phase + double(i) / rate;
                const double v = 128 + a * std::sin(2 * std::numbers::pi * hz * t) +
                                 b * std::sin(2 * std::numbers::pi * secondHz * t);
                block[i] = std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
            }
            phase += double(size) / rate;
            deliver(block);
            lastBlock = std::move(block);
        }
    }
    void choose(QComboBox* box, const QString& item)
    {
        const int index = box->findText(item);
        QVERIFY2(index >= 0, qPrintable(item));
        box->setCurrentIndex(index);
    }
};

} // namespace quavera::test
