#include "platform/prefs/prefs_storage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace engine::prefs_storage {

const char* const KIND = "preference file";

std::string DefaultName() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        base = ".";
    return base + "/snapfit/prefs.json";
}

bool Read(const std::string& path, std::string& text, bool& exists, std::string& reason) {
    // Whether something is there is asked apart from whether it opens: a file that exists
    // but cannot be opened is unreadable, not missing, and must not be written over.
    std::error_code ec;
    exists = std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
    if (!exists) return true;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

bool MoveAside(const std::string& path, const std::string& aside, std::string& reason) {
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) reason = ec.message();
    return !ec;
}

bool Write(const std::string& path, const std::string& text, std::string& reason) {
    std::error_code ec;
    const auto dir = std::filesystem::path(path).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    const std::string tmp = path + ".tmp";
    // The first failure's errno is the one reported: later cleanup calls overwrite errno.
    int error = 0;
    const auto check = [&error](bool fine) {
        if (!fine && error == 0) error = errno != 0 ? errno : EIO;
        return fine;
    };
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = check(fd >= 0);
    if (ok) {
        size_t written = 0;
        while (ok && written < text.size()) {
            const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR) continue;
            ok = check(n > 0);
            if (ok) written += static_cast<size_t>(n);
        }
        ok = check(::fsync(fd) == 0) && ok;
        ok = check(::close(fd) == 0) && ok;
    }
    if (ok) ok = check(std::rename(tmp.c_str(), path.c_str()) == 0);
    if (!ok) {
        reason = std::strerror(error);
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace engine::prefs_storage
