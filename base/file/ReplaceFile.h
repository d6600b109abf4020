#pragma once
// Writing a whole file safely, and the errors a file operation gives the user.

#include <stdexcept>
#include <string>
#include <string_view>

namespace quavera {

// A file operation failed. ErrorCode is the code the user's message follows (2, 3, 4, 5,
// or the system's error number for anything else); SystemError is the errno it came from;
// what() is the message: "File not found", "Invalid filename", "Too many open files",
// "File access denied" or "I/O error <errno>".
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(int systemError);
    int ErrorCode;
    int SystemError;
};

// Puts `content` under `path` so that the file is either the old one or the complete new
// one, never a part: the bytes go to a temporary file in the same folder, are flushed to the
// disk, and only then is it renamed over the target. A file that is there is replaced
// without a question and keeps its permission bits. A symbolic link is followed as opening
// it would follow it (a link the system refuses to follow gives "File access denied"); a
// link to nowhere is replaced itself. A target that is a folder, or that is read-only (no
// write permission for this process, or no write bit at all, which also holds for root),
// gives "File access denied" and is left as it was. On any failure the temporary is removed
// and EInOutError is thrown.
// An existing file where the folder lets this user neither make the temporary nor rename it
// over the file is written in place, its new length reserved first: a full disk gives
// "I/O error 28" and leaves the file as it was (where the file system cannot reserve, the
// file keeps what reached it before a failure).
// Devices and pipes, which have no content to protect, are written as they are, and never
// block: a pipe without a reader gives "I/O error 6"; what the target has not taken within
// a fifth of a second gives "I/O error 11" (it keeps what it took), a reader that leaves
// meanwhile "I/O error 32" (with LetRefusedWritesFail).
void ReplaceFile(const std::string& path, std::string_view content);

// Lets a write the system refuses fail with its error instead of ending the program: one past
// a file size limit (SIGXFSZ, then EFBIG) and one into a pipe whose reader has gone (SIGPIPE,
// then EPIPE). The program calls it once at start.
void LetRefusedWritesFail();

} // namespace quavera
