#pragma once
// The main window on the real driver, against the private PulseAudio server that the test
// process owns (one per process: it takes a second or two to start), on the
// offscreen platform. Recording is driven through the window's own handlers, and the
// blocks that reach WaveInData are counted on their way.
#include "PrivatePulse.h"
#include "app/mainwindow/Unit1.h"
#include "platform/backend/PulseWaveInDriver.h"

#include <QElapsedTimer>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace quavera::test {

inline constexpr double kToneHz = 1000;

class RealWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!pulse)
            pulse = new PrivatePulse(kToneHz);
    }
    static void TearDownTestSuite()
    {
        delete pulse;
        pulse = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(pulse->running()) << pulse->error();
        driver = std::make_unique<PulseWaveInDriver>("Quavera test");
        makeWindow();
    }
    void TearDown() override
    {
        closeWindow();
        driver.reset();
    }

    void makeWindow()
    {
        form = std::make_unique<TForm1>(*driver);
        Form1 = form.get();
        // Count what the component hands the window, then let the window handle it.
        auto windowsHandler = form->WaveIn->OnData;
        form->WaveIn->OnData = [this, windowsHandler](QObject* sender, char* data, std::int32_t size) {
            ++blocks;
            bytes += size;
            windowsHandler(sender, data, size);
        };
        form->WaveIn->OnOpen = [this](QObject*) { ++opens; };
        form->show();
    }
    void closeWindow()
    {
        form.reset();
        Form1 = nullptr;
    }

    void select(QRadioButton* button) { button->click(); }
    // "Start" and "Stop" through their handlers; each returns how long it took.
    std::int64_t start()
    {
        QElapsedTimer t;
        t.start();
        form->BTOpenClick(form->BTOpen);
        return t.elapsed();
    }
    std::int64_t stop()
    {
        QElapsedTimer t;
        t.start();
        form->BTCloseClick(form->BTClose);
        return t.elapsed();
    }
    // Whether at least `more` further blocks arrive within timeoutMs.
    bool blocksArrive(int more, int timeoutMs)
    {
        const std::int64_t target = blocks + more;
        return QTest::qWaitFor([&] { return blocks >= target; }, timeoutMs);
    }
    // Whether no block at all arrives for quietMs.
    bool staysQuiet(int quietMs)
    {
        QTest::qWait(quietMs / 2); // what was on its way already
        const std::int64_t before = blocks;
        QTest::qWait(quietMs);
        return blocks == before;
    }

    static inline PrivatePulse* pulse = nullptr;
    std::unique_ptr<PulseWaveInDriver> driver;
    std::unique_ptr<TForm1> form;
    std::int64_t blocks = 0;
    std::int64_t bytes = 0;
    int opens = 0;
};

} // namespace quavera::test
