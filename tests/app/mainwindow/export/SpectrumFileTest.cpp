/*
 * Checks the spectrum export from the text it produces to the way it lands on disk: line layout,
 * replacement of an existing file, error messages and pipes. The tests work in a fresh scratch
 * folder and feed the export one fixed spectrum, so expected lines and sizes can be worked out by
 * hand. Failures that need a resource limit or might stall are provoked in a child process, whose
 * outcome comes back as a string. The last test covers the error type alone.
 */
#include "app/mainwindow/export/SpectrumFile.h"

#include "SaveInChild.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <poll.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quavera;
namespace fs = std::filesystem;

namespace {

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quavera-export-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // Owner rights are added to an entry before the iterator steps into it, so a folder that
        // lost them can still be listed and emptied.
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }

    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path folder;
};

// Slot i holds (i - 1) / 2, so every value line's number is known; slots past 256 hold a
// marker that must not reach the file.
SpectrumArray KnownSpectrum()
{
    // Slot 0 stays zero and has no value line; slot 1 gives 0, slot 2 gives 0.5 and slot 256 gives
    // 127.5. Halves are exact in binary, so parsed numbers can be compared for equality.
    SpectrumArray spectrum{};
    for (int slot = 1; slot < kSpectrumSlots; ++slot)
        spectrum[slot] = slot <= 256 ? (slot - 1) * 0.5 : 999.0;
    return spectrum;
}

// Splits at CR LF pairs and drops them. A lone CR or LF stays inside its line for the caller to
// find, and text after the last pair is reported as a failure, not returned.
std::vector<std::string> CrLfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(start, bytes.size()) << "bytes after the last line end";
    return lines;
}

using SpectrumFile = ScratchFolder;

TEST_F(SpectrumFile, KnownSpectrumByteForByte)
{
    const fs::path target = folder / "spectrum.csv";
    WriteSpectrumFile(target, "11025", KnownSpectrum());
    const std::string bytes = Read(target);

    const auto lines = CrLfLines(bytes);
    ASSERT_EQ(lines.size(), 257u);
    for (const auto& line : lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a bare CR or LF";
    EXPECT_EQ(lines[0], "nyquist,11025");
    EXPECT_EQ(lines[1], "Frequency 1,, 0.00000000000000E+0000");
    EXPECT_EQ(lines[2], "Frequency 2,, 5.00000000000000E-0001");
    EXPECT_EQ(lines[21], "Frequency 21,, 1.00000000000000E+0001");
    EXPECT_EQ(lines[256], "Frequency 256,, 1.27500000000000E+0002");

    // The second group takes in the leading blank, which strtod skips; with it each value is 23
    // characters wide.
    const std::regex valueLine(R"(Frequency ([0-9]+),,( [0-9]\.[0-9]{14}E[+-][0-9]{4}))");
    for (int slot = 1; slot <= 256; ++slot) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[slot], match, valueLine)) << lines[slot];
        EXPECT_EQ(match[1], std::to_string(slot));
        EXPECT_EQ(std::strtod(match[2].str().c_str(), nullptr), (slot - 1) * 0.5);
    }
    // Without its number a value line is 10 + 2 + 23 characters plus CR LF, 37 bytes, so one, two
    // and three digits give 38, 39 and 40. Slots 1-9, 10-99 and 100-256 make 9, 90 and 157 lines;
    // with the 15 bytes of the header that is 10147.
    EXPECT_EQ(bytes.size(), std::string("nyquist,11025\r\n").size() + 9 * 38 + 90 * 39 +
                                157 * 40);
}

TEST_F(SpectrumFile, ReplacesAnExistingFileKeepingItsPermissionsFollowingALinkAndWritesAPipeInPlace)
{
    const fs::path target = folder / "old.csv";
    // Much longer than the new content, so a file overwritten without being cut or replaced would
    // end in leftover x.
    Write(target, std::string(50000, 'x'));
    ::chmod(target.c_str(), 0640);
    fs::create_symlink("old.csv", folder / "link.csv");

    WriteSpectrumFile(folder / "link.csv", "93", KnownSpectrum());

    EXPECT_EQ(Read(target), SpectrumFileText("93", KnownSpectrum()));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(fs::is_symlink(folder / "link.csv"));
    EXPECT_EQ(Entries(), (std::set<std::string>{"old.csv", "link.csv"})) << "a temporary left";

    // A pipe (or a device) has no content to protect: it is written, never replaced.
    const fs::path pipe = folder / "pipe.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // The file (about 10 KB) fits the pipe's buffer: no reader thread is needed.
    const int readEnd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    // A non-blocking open for writing needs a reader already there, so this end is opened before
    // the export.
    ASSERT_GE(readEnd, 0);
    WriteSpectrumFile(pipe, "93", KnownSpectrum());
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(readEnd, buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(n));
    ::close(readEnd);
    EXPECT_EQ(received, SpectrumFileText("93", KnownSpectrum()));
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// Runs the export in a child process with the given resource limit, so that the limit
// cannot touch the test runner. Gives what() of the error, or "saved" when there was none.
std::string ExportInChild(const fs::path& target, int resource, rlim_t limit)
{
    test::ChildConditions conditions;
    conditions.resource = resource;
    conditions.limit = limit;
    return test::OutcomeInChild([&] { WriteSpectrumFile(target, "11025", KnownSpectrum()); },
                                conditions);
}

TEST_F(SpectrumFile, FailuresReportTheirMessageAndKeepTheEarlierFile)
{
    const std::string earlier = "an earlier spectrum\r\n";
    struct Failure {
        const char* name;
        std::function<fs::path(const fs::path&)> prepare; // gives the target
        int resource;                                     // -1: no limit
        rlim_t limit;
        const char* message;
        bool earlierFile; // the target held `earlier` before, and must still
    };
    const Failure failures[] = {
        {"missing folder", [](const fs::path& f) { return f / "missing" / "out.csv"; }, -1, 0,
         "File not found", false},
        {"read-only file",
         [&](const fs::path& f) {
             // Renaming over a 0444 file needs write permission on the folder alone, which is
             // there. The expected refusal therefore depends on the mode of the file itself.
             Write(f / "locked.csv", earlier);
             ::chmod((f / "locked.csv").c_str(), 0444);
             return f / "locked.csv";
         },
         -1, 0, "File access denied", true},
        {"folder in place of the file",
         [](const fs::path& f) {
             fs::create_directory(f / "folder.csv");
             return f / "folder.csv";
         },
         -1, 0, "File access denied", false},
        {"file in place of a folder",
         [&](const fs::path& f) {
             Write(f / "plain", earlier);
             return f / "plain" / "out.csv";
         },
         -1, 0, "Invalid filename", false},
        {"name too long", [](const fs::path& f) { return f / std::string(300, 'n'); }, -1, 0,
         "Invalid filename", false},
        {"no descriptor left",
         [&](const fs::path& f) {
             Write(f / "busy.csv", earlier);
             return f / "busy.csv";
         },
         RLIMIT_NOFILE, 0, "Too many open files", true},
        {"write fails part-way (file size limit)",
         [&](const fs::path& f) {
             // The text is 10147 bytes with this header, so the limit of 4096 stops it part-way;
             // 27 is EFBIG on Linux. The earlier file must come through untouched.
             Write(f / "big.csv", earlier);
             return f / "big.csv";
         },
         RLIMIT_FSIZE, 4096, "I/O error 27", true},
        {"pipe without a reader (the open must not wait for one)",
         [](const fs::path& f) {
             ::mkfifo((f / "pipe.csv").c_str(), 0644);
             // With O_NONBLOCK and no reader, opening a pipe for writing fails at once with ENXIO,
             // 6 on Linux; a blocking open would hang the child here.
             return f / "pipe.csv";
         },
         -1, 0, "I/O error 6", false},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        fs::remove_all(folder);
        fs::create_directory(folder);
        const fs::path target = failure.prepare(folder);
        // Taken after prepare, so the row's own file, folder or pipe counts as expected and only
        // what the export adds or removes shows.
        const auto before = Entries();

        EXPECT_EQ(ExportInChild(target, failure.resource, failure.limit), failure.message);

        EXPECT_EQ(Entries(), before) << "a temporary left behind";
        if (failure.earlierFile) {
            EXPECT_EQ(Read(target), earlier);
        }
    }
}

// A pipe in the folder whose reader holds it open and reads nothing; `filled` bytes already wait
// in it (64 KiB fill it).
class StalledPipe {
public:
    // Order matters: the reader opens first because a non-blocking open for writing fails on a
    // pipe nobody reads. The capacity is then fixed at 65536 so that the filler leaves a known
    // room, for instance 65536 - 61440 = 4096 bytes. The writer closes at the end; the filler
    // stays in the pipe while the reader is open.
    StalledPipe(const fs::path& path, std::size_t filled) : path_(path)
    {
        ::mkfifo(path.c_str(), 0644);
        reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_EQ(::fcntl(reader_, F_SETPIPE_SZ, 65536), 65536);
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const std::string filler(filled, 'f');
        std::size_t written = 0;
        for (ssize_t n; written < filled &&
                        (n = ::write(writer, filler.data() + written, filled - written)) > 0;)
            written += static_cast<std::size_t>(n);
        EXPECT_EQ(written, filled);
        ::close(writer);
    }
    ~StalledPipe() { Leave(); }
    int Reader() const { return reader_; }
    // Everything in the pipe now.
    std::string Drain() const
    {
        std::string bytes;
        char buffer[4096];
        for (ssize_t n; (n = ::read(reader_, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
        return bytes;
    }
    // The reader goes as soon as a writer has opened the pipe: until then the pipe, whose
    // filler has closed it again, reads as hung up.
    void LeaveOnceAWriterCame() const
    {
        // The wait is bounded: 20000 looks 500 microseconds apart are about ten seconds, after
        // which the loop gives up even if no writer came.
        for (int tries = 0; tries < 20000; ++tries) {
            pollfd state{reader_, POLLIN, 0};
            ::poll(&state, 1, 0);
            if (!(state.revents & POLLHUP))
                break;
            ::usleep(500);
        }
        ::close(reader_);
    }
    void Leave()
    {
        if (reader_ >= 0)
            ::close(reader_);
        reader_ = -1;
    }

private:
    fs::path path_;
    int reader_ = -1;
};

// A pipe or a device is written without blocking: what it will not take within a short bound
// fails the save (the window waits for it), and a reader that leaves fails it too, without
// the signal that would end the program.
TEST_F(SpectrumFile, APipeThatDoesNotTakeTheFileFailsWithoutBlocking)
{
    const std::string file = SpectrumFileText("11025", KnownSpectrum());
    const fs::path target = folder / "pipe.csv";
    // A filler of 65536 bytes leaves the file no room, 61440 leave it 4096, and 4096 leave 61440,
    // enough for all 10147. On Linux 11 is EAGAIN, the pipe still full, and 32 is EPIPE, no reader
    // left.
    const struct {
        const char* name;
        std::size_t filled;
        bool readerLeaves;
        const char* outcome;
        std::size_t taken; // bytes of the file the pipe took
    } cases[] = {
        {"a full pipe", 65536, false, "I/O error 11", 0},
        {"room for one page", 61440, false, "I/O error 11", 4096},
        {"room for all", 4096, false, "saved", file.size()},
        {"the reader leaves while the save waits", 65536, true, "I/O error 32", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(target);
        StalledPipe pipe(target, c.filled);
        // The last check that may return before the thread starts. From there to the join only
        // EXPECT is used, since destroying a joinable thread would end the program.
        ASSERT_GE(pipe.Reader(), 0);
        std::thread reader;
        if (c.readerLeaves)
            reader = std::thread([&] { pipe.LeaveOnceAWriterCame(); });

        // The child closes the copy of the reader it was born with: the reader is the test's.
        EXPECT_EQ(test::OutcomeInChild([&] {
                      // A pipe breaks only when its last reader closes. With the inherited copy
                      // open, the departure of the test's reader would go unnoticed and the last
                      // row could not end in error 32.
                      pipe.Leave();
                      WriteSpectrumFile(target, "11025", KnownSpectrum());
                  }),
                  c.outcome);

        if (c.readerLeaves) {
            reader.join();
            continue;
        }
        const std::string received = pipe.Drain();
        // The filler comes out first, then the part of the file that fitted: in the second row
        // 61440 + 4096 = 65536 bytes.
        ASSERT_EQ(received.size(), c.filled + c.taken);
        EXPECT_EQ(received.substr(c.filled), file.substr(0, c.taken));
        EXPECT_TRUE(fs::is_fifo(target));
    }
}

// The code alone does not decide the message: EROFS and EIO both give 5, but the first reads "File
// access denied" and the second "I/O error 5". ENOSPC and EIO keep their system number as the
// code, while the other four rows are mapped to 2, 3, 4 and 5.
TEST(InOutError, CarriesCodeAndSystemError)
{
    const struct {
        int systemError;
        int code;
        const char* message;
    } cases[] = {
        {ENOENT, 2, "File not found"},      {ENAMETOOLONG, 3, "Invalid filename"},
        {ENFILE, 4, "Too many open files"}, {EROFS, 5, "File access denied"},
        {ENOSPC, 28, "I/O error 28"},       {EIO, 5, "I/O error 5"},
    };
    for (const auto& c : cases) {
        const EInOutError error(c.systemError);
        EXPECT_EQ(error.ErrorCode, c.code);
        EXPECT_EQ(error.SystemError, c.systemError);
        EXPECT_STREQ(error.what(), c.message);
    }
}

} // namespace
