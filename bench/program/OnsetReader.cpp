// The reference of the latency figure: reads 16-bit mono PCM from standard input (parec
// with a tiny fragment on the recording source) and prints "onset NS", the CLOCK_MONOTONIC
// time of the read that brought the first loud sample after at least `quiet_ms` of
// silence, followed by the median and largest read so far in bytes, which bound its own
// lateness: a sample is seen no later than the read of the chunk that carries it. At the
// end of its input (SIGTERM is ignored: end the writer instead) it prints the input's
// rate, samples per second on CLOCK_MONOTONIC from the first read to the last.
//
//   parec --raw --format=s16le --channels=1 --rate=44100 --latency-msec=1 | bench_onset_reader
//         [threshold=1000] [quiet_ms=100] [rate=44100]

#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

std::int64_t monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

} // namespace

int main(int argc, char** argv)
{
    const int threshold = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int quietMs = argc > 2 ? std::atoi(argv[2]) : 100;
    const int rate = argc > 3 ? std::atoi(argv[3]) : 44100;
    const std::int64_t quietSamples = std::int64_t{rate} * quietMs / 1000;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGTERM, SIG_IGN);
    std::int64_t firstNs = 0, lastNs = 0, bytesAfterFirst = 0;

    std::vector<char> buffer(1 << 16);
    std::vector<std::size_t> readSizes;
    std::size_t carry = 0; // a byte of a sample split across reads
    std::int64_t silentRun = 0;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer.data() + carry, buffer.size() - carry);
        if (n <= 0)
            break;
        const std::int64_t now = monotonicNs();
        if (firstNs == 0)
            firstNs = now;
        else
            bytesAfterFirst += n;
        lastNs = now;
        readSizes.push_back(static_cast<std::size_t>(n));
        const std::size_t total = carry + static_cast<std::size_t>(n);
        const std::size_t samples = total / 2;
        bool reported = false;
        for (std::size_t i = 0; i < samples; ++i) {
            std::int16_t s;
            std::memcpy(&s, buffer.data() + 2 * i, 2);
            if (std::abs(int{s}) >= threshold) {
                if (silentRun >= quietSamples && !reported) {
                    std::vector<std::size_t> sizes = readSizes;
                    std::sort(sizes.begin(), sizes.end());
                    std::printf("onset %lld median_read_bytes=%zu max_read_bytes=%zu\n",
                                static_cast<long long>(now), sizes[sizes.size() / 2], sizes.back());
                    reported = true;
                }
                silentRun = 0;
            } else {
                ++silentRun;
            }
        }
        carry = total % 2;
        if (carry)
            buffer[0] = buffer[total - 1];
    }
    if (lastNs > firstNs)
        std::printf("rate_samples_per_second=%.3f\n", double(bytesAfterFirst) / 2 / (double(lastNs - firstNs) / 1e9));
    return 0;
}
