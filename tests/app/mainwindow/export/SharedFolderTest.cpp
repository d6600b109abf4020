// Saving where other users are involved: folders this user may not write, a sticky shared
// folder like /tmp, and links in it. Each save runs in a child as a normal (non-root) user;
// the users are created when missing, so the test runs as root (as CI does).
#include "app/mainwindow/export/SpectrumFile.h"

#include "SaveInChild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <set>
#include <string>
#include <cstring>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quavera;
namespace fs = std::filesystem;

namespace {

struct User {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The user of that name, made when missing (another test process may be making it too).
std::optional<User> SystemUser(const std::string& name)
{
    if (!::getpwnam(name.c_str())) {
        const std::string command = "useradd --system --no-create-home --shell /usr/sbin/nologin " +
                                    name + " >/dev/null 2>&1";
        [[maybe_unused]] const int status = std::system(command.c_str()); // looked up below
    }
    const passwd* entry = ::getpwnam(name.c_str());
    if (!entry)
        return std::nullopt;
    return User{entry->pw_uid, entry->pw_gid};
}

SpectrumArray Ramp()
{
    SpectrumArray spectrum{};
    for (int slot = 1; slot < kSpectrumSlots; ++slot)
        spectrum[slot] = slot;
    return spectrum;
}

class SharedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::geteuid(), 0u) << "the test makes users and gives files to them: run it as root";
        const auto saverUser = SystemUser("quavera-saver");
        const auto otherUser = SystemUser("quavera-other");
        ASSERT_TRUE(saverUser && otherUser) << "useradd failed";
        saver = *saverUser;
        other = *otherUser;
        std::string pattern = (fs::temp_directory_path() / "quavera-shared-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
        ::chmod(base.c_str(), 0755);
    }
    void TearDown() override { fs::remove_all(base); }

    // A folder owned by root with the given mode.
    fs::path Folder(const std::string& name, mode_t mode) const
    {
        const fs::path folder = base / name;
        fs::create_directory(folder);
        ::chmod(folder.c_str(), mode);
        return folder;
    }
    static void Put(const fs::path& path, const std::string& bytes, const User& owner, mode_t mode)
    {
        std::ofstream(path, std::ios::binary) << bytes;
        EXPECT_EQ(::chown(path.c_str(), owner.uid, owner.gid), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    }
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Whether the file holds `expected`; a failure names what it holds in a few words.
    ::testing::AssertionResult Holds(const fs::path& path, const std::string& expected) const
    {
        const std::string bytes = Read(path);
        if (bytes == expected)
            return ::testing::AssertionSuccess();
        const auto name = [&](const std::string& b) {
            return b == earlier ? std::string("the earlier bytes")
                   : b == saved ? std::string("the new spectrum")
                                : std::to_string(b.size()) + " bytes";
        };
        return ::testing::AssertionFailure()
               << path.filename() << " holds " << name(bytes) << ", not " << name(expected);
    }
    static std::set<std::string> Entries(const fs::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Saves the ramp to `target` as the saving user, in a child; gives the outcome.
    std::string SaveAsSaver(const fs::path& target, int resource = -1, rlim_t limit = 0) const
    {
        test::ChildConditions conditions;
        conditions.resource = resource;
        conditions.limit = limit;
        conditions.user = saver.uid;
        conditions.group = saver.gid;
        return test::OutcomeInChild([&] { WriteSpectrumFile(target, "11025", Ramp()); },
                                    conditions);
    }

    User saver, other;
    fs::path base;
    const std::string earlier = "an earlier spectrum\r\n";
    const std::string saved = SpectrumFileText("11025", Ramp());
};

// Where the temporary cannot be made, or cannot replace the file, for want of permission in
// the folder, a file the user may write is written in place; the errors stay as they are.
TEST_F(SharedFolder, AFileTheUserMayWriteIsSavedInPlaceWhereTheFolderForbidsTheTemporary)
{
    const fs::path locked = Folder("locked", 0755); // root's: the saver makes nothing here
    const fs::path shared = Folder("shared", 01777); // like /tmp

    Put(locked / "own.csv", earlier, saver, 0640);
    struct stat before {};
    ::stat((locked / "own.csv").c_str(), &before);
    EXPECT_EQ(SaveAsSaver(locked / "own.csv"), "saved");
    EXPECT_TRUE(Holds(locked / "own.csv", saved));
    struct stat after {};
    ::stat((locked / "own.csv").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced, not written in place";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(locked), (std::set<std::string>{"own.csv"}));

    // Another user's file the saver may write, in the sticky folder: the folder lets the
    // saver make the temporary but not rename it over that file.
    Put(shared / "theirs.csv", earlier, other, 0666);
    EXPECT_EQ(SaveAsSaver(shared / "theirs.csv"), "saved");
    EXPECT_TRUE(Holds(shared / "theirs.csv", saved));
    struct stat theirs {};
    ::stat((shared / "theirs.csv").c_str(), &theirs);
    EXPECT_EQ(theirs.st_uid, other.uid) << "the file still belongs to its owner";
    EXPECT_EQ(Entries(shared), (std::set<std::string>{"theirs.csv"})) << "a temporary left";

    // In place, the new length is reserved before anything is written: a file-size limit
    // below it fails the save while the earlier file is whole.
    Put(locked / "limited.csv", earlier, saver, 0644);
    EXPECT_EQ(SaveAsSaver(locked / "limited.csv", RLIMIT_FSIZE, 4096), "I/O error 27");
    EXPECT_TRUE(Holds(locked / "limited.csv", earlier));

    // No file to write in place, or one the saver may not write: the errors of a plain save.
    Put(locked / "readonly.csv", earlier, saver, 0444);
    EXPECT_EQ(SaveAsSaver(locked / "readonly.csv"), "File access denied");
    EXPECT_TRUE(Holds(locked / "readonly.csv", earlier));
    EXPECT_EQ(SaveAsSaver(locked / "new.csv"), "File access denied");
    EXPECT_EQ(Entries(locked), (std::set<std::string>{"own.csv", "limited.csv", "readonly.csv"}));
}

// A file system of `size` mounted at `where` (made if missing), in a mount namespace of this
// test process's own: nothing of it outlives the process.
class SmallFileSystem {
public:
    SmallFileSystem(const fs::path& where, const std::string& size) : where_(where)
    {
        fs::create_directories(where);
        mounted_ = ::unshare(CLONE_NEWNS) == 0 &&
                   ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", where.c_str(), "tmpfs", 0, ("size=" + size + ",mode=0755").c_str()) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(where_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

    // Fills it up with a file of root's until not one byte more fits.
    static void Fill(const fs::path& filler)
    {
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string page(4096, 'f');
        while (::write(fd, page.data(), page.size()) > 0) {
        }
        while (::write(fd, "f", 1) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }

private:
    fs::path where_;
    bool mounted_ = false;
};

// The in-place save on a full disk, in a folder of root's where the saver may make nothing: the
// user's own earlier file is written over only once the new length is reserved.
TEST_F(SharedFolder, AFullDiskLeavesTheEarlierFileWholeWhereItIsWrittenInPlace)
{
    const fs::path disk = base / "disk";
    const SmallFileSystem small(disk, "256k");
    ASSERT_TRUE(small.Mounted()) << "cannot mount a tmpfs: " << std::strerror(errno);

    const struct {
        const char* name;
        std::string earlier;
        const char* outcome;
    } cases[] = {
        // Shorter than the spectrum (about 10 KB): its length needs blocks the disk has not.
        {"short.csv", "1.5\r\n", "I/O error 28"},
        // Longer: its own blocks take the new content, and it is cut to the new length.
        {"long.csv", std::string(20000, 'x'), "saved"},
    };
    for (const auto& c : cases)
        Put(disk / c.name, c.earlier, saver, 0644);
    SmallFileSystem::Fill(disk / "filler");

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SaveAsSaver(disk / c.name), c.outcome);
        EXPECT_TRUE(Holds(disk / c.name, std::string(c.outcome) == "saved" ? saved : c.earlier));
    }
    EXPECT_EQ(Entries(disk), (std::set<std::string>{"short.csv", "long.csv", "filler"}));
}

// The kernel's rule for links in sticky, world-writable folders (Debian turns it on): such a
// link is followed only by its owner or when it belongs to the folder's owner. Turned on for
// the test where it is off, and back off after; a lock keeps test processes that run at the
// same time from turning it off under each other.
class ProtectedLinks {
public:
    ProtectedLinks()
    {
        lock_ = ::open("/tmp/quavera-protected-symlinks.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock_ >= 0)
            ::flock(lock_, LOCK_EX);
        before_ = Setting();
        if (before_ == "0")
            std::ofstream(kSetting) << "1";
    }
    ~ProtectedLinks()
    {
        if (before_ == "0")
            std::ofstream(kSetting) << "0";
        if (lock_ >= 0)
            ::close(lock_);
    }
    static std::string Setting()
    {
        std::string value;
        std::ifstream(kSetting) >> value;
        return value;
    }

private:
    static constexpr const char* kSetting = "/proc/sys/fs/protected_symlinks";
    int lock_ = -1;
    std::string before_;
};

TEST_F(SharedFolder, ALinkInAStickyFolderIsFollowedOnlyAsOpeningItWouldBe)
{
    const ProtectedLinks protection;
    ASSERT_EQ(ProtectedLinks::Setting(), "1") << "cannot turn on fs.protected_symlinks";

    const fs::path home = Folder("home", 0755);
    ASSERT_EQ(::chown(home.c_str(), saver.uid, saver.gid), 0);
    const fs::path shared = Folder("shared", 01777);
    const fs::path target = home / "spectrum.csv";

    const struct {
        const char* link;
        User owner;
        const char* outcome;
    } cases[] = {
        // Another user's link could point the save anywhere the saver may write.
        {"others-link.csv", other, "File access denied"},
        {"own-link.csv", saver, "saved"},
        {"folder-owners-link.csv", User{0, 0}, "saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        Put(target, earlier, saver, 0644);
        const fs::path link = shared / c.link;
        fs::create_symlink(target, link);
        ASSERT_EQ(::lchown(link.c_str(), c.owner.uid, c.owner.gid), 0);

        EXPECT_EQ(SaveAsSaver(link), c.outcome);

        EXPECT_TRUE(Holds(target, std::string(c.outcome) == "saved" ? saved : earlier));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(Entries(home), (std::set<std::string>{"spectrum.csv"})) << "a temporary left";
        fs::remove(link);
    }
}

} // namespace
