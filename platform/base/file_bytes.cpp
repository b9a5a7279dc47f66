/*
 * Reads whole files through the C library, collecting the bytes locally so that the caller's
 * string changes on success alone, and formats short numbers.
 */
#include "platform/base/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <utility>

namespace engine {

bool ReadFileBytes(const std::string& path, std::string& out) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::string bytes;
    char chunk[16384];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may overwrite it.
    const int error = errno;
    std::fclose(file);
    if (failed) {
        errno = error != 0 ? error : EIO;
        return false;
    }
    out = std::move(bytes);
    return true;
}

std::string ShortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace engine
