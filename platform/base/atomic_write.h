#pragma once

// Replacing a file in one step: the text goes to "<path>.tmp", is flushed to the disk and
// renamed over the file, so a reader (or the next start after a crash) finds the old text or
// the new, never a part. The preference store and the editor's saves both write this way.

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace engine::files {

/// Writes `text` over `path` as above; the folder must exist. False with the reason (the
/// system's words for the first call that failed) and `path` as it was; nothing is left
/// beside it then.
[[nodiscard]] bool WriteAtomically(const std::string& path, std::string_view text, std::string& reason);

/// The system calls behind a write, in one place so that a test can make any of them fail.
/// Each has the system call's contract (-1 and errno on failure).
struct FileCalls {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<ssize_t(int fd, const void* data, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;
};
/// The calls in use; assign to replace them, ResetCalls() for the system's own.
FileCalls& Calls();
void ResetCalls();

} // namespace engine::files
