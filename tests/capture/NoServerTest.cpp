// TEnhWaveIn on the Qt Multimedia driver when there is no audio server at all.
#include "CaptureTestSupport.h"

#include "platform/wavein/QtAudioWaveInDriver.h"

#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace quavera;
using namespace quavera::test;

namespace {

class NoServer : public ::testing::Test {
protected:
    // Before Qt Multimedia is first used: a server address where nothing listens, and no
    // autospawn of a server either.
    static void SetUpTestSuite()
    {
        char folder[] = "/tmp/quavera-noserver.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir = folder;
        const std::string config = dir + "/client.conf";
        FILE* f = std::fopen(config.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("autospawn = no\n", f);
        std::fclose(f);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + dir + "/nothing-listens-here").c_str(), 1);
        setenv("PULSE_CLIENTCONFIG", config.c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        std::remove((dir + "/client.conf").c_str());
        std::remove(dir.c_str());
    }
    static inline std::string dir;
};

TEST_F(NoServer, OpenGivesNoEventNoCrashAndCloseWorks)
{
    QtAudioWaveInDriver driver;
    QObject owner;
    auto* waveIn = new TEnhWaveIn(&owner, driver);
    EventLog log;
    log.attach(*waveIn);
    EXPECT_EQ(driver.deviceCount(), 0u);

    QElapsedTimer elapsed;
    elapsed.start();
    for (TEWDev dev : {wvMapper, wvDevice0}) {
        waveIn->setDevice(dev);
        waveIn->Open();
        QTest::qWait(300);
        waveIn->Close();
    }
    delete waveIn;
    QTest::qWait(100);
    EXPECT_TRUE(log.events.empty());
    EXPECT_LT(elapsed.elapsed(), 3000) << "no hang";
    EXPECT_EQ(driver.lostBytes(), 0u);
}

} // namespace
