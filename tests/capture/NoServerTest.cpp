// TEnhWaveIn on the real driver when there is no audio server at all.
#include "CaptureTestSupport.h"

#include "platform/backend/PulseWaveInDriver.h"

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
    // A server address where nothing listens, and no autospawn of a server either.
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

TEST_F(NoServer, DefaultInputOpensWithoutDataNumberedDeviceDoesNotAndNothingWaits)
{
    std::vector<std::string> lines;
    QElapsedTimer elapsed;
    elapsed.start();
    PulseWaveInDriver driver("Quavera test", [&](const std::string& line) { lines.push_back(line); });
    QObject owner;
    auto* waveIn = new TEnhWaveIn(&owner, driver);
    EventLog log;
    log.attach(*waveIn);
    EXPECT_EQ(driver.deviceCount(), 0u);

    // The default input is there to record from once a server answers: it opens.
    waveIn->Open();
    QTest::qWait(300);
    EXPECT_EQ(log.events, std::vector<std::string>{"open"});
    waveIn->Close();
    QTest::qWait(50);
    EXPECT_EQ(log.events, (std::vector<std::string>{"open", "close"}));

    // A numbered device names a source the server lists: with no server there is none.
    waveIn->setDevice(wvDevice0);
    waveIn->Open();
    QTest::qWait(100);
    waveIn->Close();
    delete waveIn;
    QTest::qWait(100);
    EXPECT_EQ(log.count("data"), 0);
    EXPECT_EQ(log.count("open"), 1) << "device 0 does not open";
    EXPECT_LT(elapsed.elapsed(), 3000) << "no hang";
    EXPECT_EQ(driver.lostBytes(), 0u);
    // One line says that no server answers, however often the driver tries again.
    QTest::qWait(1500);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no audio server"), std::string::npos) << lines[0];
}

} // namespace
