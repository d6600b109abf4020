#include "base/file/ReplaceFile.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quavera {
namespace {

// The system's error number becomes the code and text the user sees:
//
//   errno                                  code   text
//   -------------------------------------  -----  ---------------------
//   ENOENT                                 2      "File not found"       missing file or folder
//   ENOTDIR ENAMETOOLONG ELOOP EINVAL      3      "Invalid filename"     a name that cannot be a file's
//   EMFILE ENFILE                          4      "Too many open files"
//   EACCES EPERM EROFS EISDIR ETXTBSY      5      "File access denied"   no right to write, read-only
//                                                                        file or medium, folder in the way
//   anything else (EFBIG, ENOSPC, EIO ...) errno  "I/O error <errno>"
struct UserError {
    int code;
    const char* text; // null: "I/O error <errno>"
};

UserError UserErrorOf(int systemError)
{
    switch (systemError) {
    case ENOENT:
        return {2, "File not found"};
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return {3, "Invalid filename"};
    case EMFILE:
    case ENFILE:
        return {4, "Too many open files"};
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return {5, "File access denied"};
    default:
        return {systemError, nullptr};
    }
}

std::string MessageOf(int systemError)
{
    const UserError error = UserErrorOf(systemError);
    return error.text ? error.text : "I/O error " + std::to_string(systemError);
}

[[noreturn]] void Fail(int systemError) { throw EInOutError(systemError); }

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

void WriteAll(int fd, std::string_view content)
{
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        written += static_cast<std::size_t>(n);
    }
}

// A new file beside the target, removed again unless it has been renamed into place.
class TemporaryFile {
public:
    // Error() tells why the file could not be made (0 when it was).
    explicit TemporaryFile(const std::string& folder)
    {
        static unsigned serial = 0;
        for (;;) {
            path_ = folder + "/.quavera-save-" + std::to_string(::getpid()) + "-" +
                    std::to_string(++serial) + ".tmp";
            // 0666 through the umask: a new file gets the same bits as one created directly.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0)
                return;
            if (errno != EEXIST) {
                error_ = errno;
                removed_ = true;
                return;
            }
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!removed_)
            ::unlink(path_.c_str());
    }

    int Error() const { return error_; }
    int Descriptor() const { return fd_; }

    void Close()
    {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            Fail(errno);
    }

    // Gives the errno of a failed rename, 0 once it is in place.
    int RenameTo(const std::string& target)
    {
        if (::rename(path_.c_str(), target.c_str()) != 0)
            return errno;
        removed_ = true;
        return 0;
    }

private:
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    bool removed_ = false;
};

// How long a pipe or a device may take to accept the file. The window waits for it, so it
// stays well inside the half second after which a window counts as frozen; a reader that
// reads at all takes the file's 10 KB in well under a millisecond.
constexpr std::chrono::milliseconds kDeviceWriteBound{200};

// A pipe or a device (nothing to protect, nothing to replace) is written as it is. Neither the
// open nor the writes wait: a pipe without a reader fails at once (ENXIO), and what the target
// has not taken within kDeviceWriteBound fails with EAGAIN, what it took being its own.
void WriteToDevice(const std::string& target, std::string_view content)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        Fail(errno);
    try {
        const auto deadline = std::chrono::steady_clock::now() + kDeviceWriteBound;
        std::size_t written = 0;
        while (written < content.size()) {
            const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                Fail(errno); // EPIPE when the reader has gone
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                Fail(EAGAIN);
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, static_cast<int>(left.count())); // EINTR: the loop asks again
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        Fail(errno);
}

// An existing regular file written over, in place. The new length is reserved before a byte
// of the old content is touched, so a full disk (or a size limit) fails while the earlier
// file is still whole; the content then goes in from the start and the file is cut to its
// length. Where the file system can reserve nothing (EOPNOTSUPP) the file is written
// unreserved, and keeps what reached it before a failure.
void OverwriteInPlace(const std::string& target, std::string_view content)
{
    // Readable too where it may be: where the file system has no reservation of its own, the
    // C library makes one by reading each block and writing a zero byte where it reads zero.
    int fd = ::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        Fail(errno);
    try {
        struct stat old {};
        if (::fstat(fd, &old) != 0)
            Fail(errno);
        const auto length = static_cast<off_t>(content.size());
        if (const int error = ::posix_fallocate(fd, 0, length); error != 0 && error != EOPNOTSUPP) {
            // A reservation that failed part-way may have lengthened the file: it is cut back
            // (the failure reported is the reservation's).
            [[maybe_unused]] const int restored = ::ftruncate(fd, old.st_size);
            Fail(error);
        }
        WriteAll(fd, content);
        if (::ftruncate(fd, length) != 0)
            Fail(errno);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        Fail(errno);
}

// The folder would not let this process make (or rename) a file in it.
bool DeniedByFolder(int systemError)
{
    return systemError == EACCES || systemError == EPERM;
}

// A symbolic link stands for the file it points to, followed as opening it would follow it:
// the system's rules for links in shared folders hold (where the kernel protects them, a
// link in a sticky, world-writable folder that belongs to neither this user nor the
// folder's owner is not followed: EACCES). A link to nowhere is replaced itself.
std::string ResolvedTarget(const std::string& path)
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    struct stat followed {};
    if (::stat(path.c_str(), &followed) != 0) {
        if (errno == ENOENT)
            return path;
        Fail(errno);
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        Fail(errno);
    std::string target(resolved);
    std::free(resolved);
    return target;
}

} // namespace

void LetRefusedWritesFail()
{
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

EInOutError::EInOutError(int systemError)
    : std::runtime_error(MessageOf(systemError)),
      ErrorCode(UserErrorOf(systemError).code),
      SystemError(systemError)
{
}

void ReplaceFile(const std::string& path, std::string_view content)
{
    const std::string target = ResolvedTarget(path);

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        Fail(errno);
    if (exists) {
        if (S_ISDIR(old.st_mode))
            Fail(EISDIR);
        // rename() would replace a read-only file too, so its writability is checked here.
        if (::access(target.c_str(), W_OK) != 0)
            Fail(errno);
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            Fail(EACCES);
        if (!S_ISREG(old.st_mode)) {
            WriteToDevice(target, content);
            return;
        }
    }

    // A folder that refuses a new file (a shared one, an immutable one) or the rename into
    // place (another user's file in a sticky folder) may still hold a file this user may
    // write: that file is written in place.
    const auto writeInPlaceOrFail = [&](int folderError) {
        if (!exists || !DeniedByFolder(folderError))
            Fail(folderError);
        OverwriteInPlace(target, content);
    };

    TemporaryFile temporary(FolderOf(target));
    if (temporary.Error() != 0)
        return writeInPlaceOrFail(temporary.Error());
    if (exists && ::fchmod(temporary.Descriptor(), old.st_mode & 0777) != 0)
        Fail(errno);
    WriteAll(temporary.Descriptor(), content);
    if (::fsync(temporary.Descriptor()) != 0)
        Fail(errno);
    temporary.Close();
    if (const int renameError = temporary.RenameTo(target); renameError != 0)
        writeInPlaceOrFail(renameError);
}

} // namespace quavera
