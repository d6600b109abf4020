// TEnhWaveIn on the simulated driver, driven by a fuzzer-chosen script of calls, driver
// failures, recorded bytes, buffers cut short or empty and dispatches of the posted
// messages. After every step the component's promises are checked:
// - no more than MaxBuffers buffers (and never more than nine) are prepared at once;
// - no buffer is freed while the driver holds it (the driver sees every unprepare, which
//   the component makes just before it frees the buffer, and the address checker sees any
//   later write into freed memory);
// - no OnOpen and no OnData after Close has returned, until the next Open;
// - every OnData hands a buffer in use, with 1 to its length bytes;
// - at the end, with the component destroyed, the driver holds nothing and every buffer has
//   been given back (the leak checker sees the rest).
#include "capture/EnhWave.h"
#include "tests/support/SimulatedWaveInDriver.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

using namespace quavera;

namespace {

[[noreturn]] void violated(const char* what)
{
    std::fprintf(stderr, "wave-in promise broken: %s\n", what);
    std::abort();
}

// The simulated driver, keeping count of the headers the component has prepared.
class CheckingDriver : public SimulatedWaveInDriver {
public:
    using SimulatedWaveInDriver::SimulatedWaveInDriver;

    MMRESULT prepare(HWAVEIN handle, WAVEHDR& header) override
    {
        const MMRESULT result = SimulatedWaveInDriver::prepare(handle, header);
        if (result == MMSYSERR_NOERROR)
            prepared[&header] = header.dwBufferLength;
        return result;
    }
    MMRESULT unprepare(HWAVEIN handle, WAVEHDR& header) override
    {
        // The component frees the buffer right after this call, whatever it returns.
        if (header.dwFlags & WHDR_INQUEUE)
            violated("a buffer is freed while the driver holds it");
        prepared.erase(&header);
        return SimulatedWaveInDriver::unprepare(handle, header);
    }

    std::map<const WAVEHDR*, DWORD> prepared; // header -> its length
};

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    bool empty() const { return size == 0; }
    std::uint8_t byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    unsigned word() { return byte() | (unsigned{byte()} << 8); }
};

using Call = SimulatedWaveInDriver::Call;
// Every call may fail but the reset, which the platform promises leaves the driver holding
// no buffer (the component frees them all right after it).
constexpr Call kInjectable[] = {Call::Open, Call::Prepare, Call::Unprepare, Call::Add,
                                Call::Start, Call::Stop, Call::Close};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "fuzz-wavein";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in{data, size};
    CheckingDriver driver(2);
    QObject owner;
    auto* waveIn = new TEnhWaveIn(&owner, driver);

    bool closed = true;          // Close has returned and no Open followed
    int allowedBuffers = waveIn->MaxBuffers();
    bool closeInHandler = false; // the next OnData closes the component
    std::vector<std::uint8_t> bytes;

    const auto attach = [&] {
        waveIn->OnOpen = [&](QObject*) {
            if (closed)
                violated("OnOpen after Close");
        };
        waveIn->OnData = [&](QObject*, char* block, std::int32_t count) {
            if (closed)
                violated("OnData after Close");
            const auto header = std::find_if(driver.prepared.begin(), driver.prepared.end(),
                                              [&](const auto& p) { return p.first->lpData == block; });
            if (header == driver.prepared.end())
                violated("OnData with a buffer that is not in use");
            if (count < 1 || static_cast<DWORD>(count) > header->second)
                violated("OnData with a size outside 1 to the buffer's length");
            if (closeInHandler) {
                closeInHandler = false;
                waveIn->Close();
                closed = true;
            }
        };
    };
    attach();

    while (!in.empty()) {
        switch (in.byte() % 12) {
        case 0: // the calling order: Open only after Close
            if (!closed)
                break;
            closed = false;
            allowedBuffers = waveIn->MaxBuffers();
            waveIn->Open();
            break;
        case 1:
            waveIn->Close();
            closed = true;
            break;
        case 2:
            waveIn->setMaxBuffers(static_cast<int>(in.byte() % 14) - 2);
            if (!closed)
                allowedBuffers = std::max<int>(allowedBuffers, waveIn->MaxBuffers());
            break;
        case 3:
            waveIn->setBufferSize(static_cast<std::int64_t>(in.word() % 5000) - 16);
            break;
        case 4: {
            const Call call = kInjectable[in.byte() % std::size(kInjectable)];
            driver.failCall(call, 1 + in.byte() % 4, MMSYSERR_ERROR + in.byte() % 40);
            break;
        }
        case 5: {
            bytes.assign(in.word() % 9000, static_cast<std::uint8_t>(in.byte()));
            driver.feed(bytes);
            break;
        }
        case 6:
            driver.returnCurrent(); // a buffer cut short, or empty
            break;
        case 7:
        case 8:
            QCoreApplication::sendPostedEvents();
            break;
        case 9:
            closeInHandler = true;
            break;
        case 10:
            driver.setDeviceCount(in.byte() % 3);
            waveIn->setDevice(static_cast<TEWDev>(in.byte() % 4));
            break;
        case 11: // destroyed while it may be recording: closes first, then nothing fires
            delete waveIn;
            closed = true;
            waveIn = new TEnhWaveIn(&owner, driver);
            attach();
            break;
        }
        if (static_cast<int>(driver.prepared.size()) > std::min(allowedBuffers, 9))
            violated("more buffers than MaxBuffers");
    }

    delete waveIn;
    closed = true;
    QCoreApplication::sendPostedEvents();
    if (driver.queuedBuffers() != 0)
        violated("the driver still holds buffers after the component went");
    if (!driver.prepared.empty())
        violated("buffers left prepared after the component went");
    return 0;
}
