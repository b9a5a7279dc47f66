/*
 * Writes text to a temporary file beside the target, then renames it into place. The open, write,
 * fsync, close and rename of that file go through one replaceable table of functions, while the
 * cleanup and the folder's flush call the system directly. Each step runs if those before it
 * succeeded, except the close.
 */
#include "platform/base/atomic_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace engine::files {
namespace {

FileCalls SystemCalls() {
    return {[](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
            [](int fd, const void* data, size_t size) { return ::write(fd, data, size); },
            [](int fd) { return ::fsync(fd); }, [](int fd) { return ::close(fd); },
            [](const char* from, const char* to) { return std::rename(from, to); }};
}

} // namespace

FileCalls& Calls() {
    static FileCalls calls = SystemCalls();
    return calls;
}

void ResetCalls() { Calls() = SystemCalls(); }

bool WriteAtomically(const std::string& path, std::string_view text, std::string& reason) {
    const std::string tmp = path + ".tmp";
    // The first failure's errno is the one reported: later cleanup calls overwrite errno.
    int error = 0;
    const auto check = [&error](bool fine) {
        if (!fine && error == 0) error = errno != 0 ? errno : EIO;
        return fine;
    };
    FileCalls& calls = Calls();
    const int fd = calls.open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = check(fd >= 0);
    if (ok) {
        size_t written = 0;
        while (ok && written < text.size()) {
            // Cleared so that a write returning 0, which sets no error, is reported as EIO and not
            // as some older errno. A short write just continues from `written`.
            errno = 0;
            const ssize_t n = calls.write(fd, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR) continue;
            ok = check(n > 0);
            if (ok) written += static_cast<size_t>(n);
        }
        // Flushed before the rename, or a crash could leave the new name on data not yet on the
        // disk.
        if (ok) ok = check(calls.fsync(fd) == 0);
        // The close stands before `&& ok` so that the descriptor is released after a failed write
        // too.
        ok = check(calls.close(fd) == 0) && ok;
    }
    if (ok) ok = check(calls.rename(tmp.c_str(), path.c_str()) == 0);
    if (!ok) {
        reason = std::strerror(error);
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const auto dir = std::filesystem::path(path).parent_path();
    // A bare file name has no parent path, so "." is used. Failure here is not reported, as the
    // new text is already in place.
    const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace engine::files
