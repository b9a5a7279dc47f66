#include "platform/prefs/prefs_storage.h"

#include "platform/base/atomic_write.h"
#include "platform/log/log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace engine::prefs_storage {
namespace {

int lockFd = -1;

std::string SizeText(uintmax_t bytes) {
    return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " bytes";
}

} // namespace

const char* const KIND = "preference file";

std::string DefaultName() {
    // A relative folder would be the current one's, wherever the game was started from: the
    // XDG rules ignore it, and so does the store.
    const auto absolute = [](const char* name) {
        const char* value = std::getenv(name);
        return value && value[0] == '/' ? std::string(value) : std::string();
    };
    if (const std::string xdg = absolute("XDG_DATA_HOME"); !xdg.empty()) return xdg + "/snapfit/prefs.json";
    if (const std::string home = absolute("HOME"); !home.empty())
        return home + "/.local/share/snapfit/prefs.json";
    return "";
}

bool Resolve(const std::string& name, std::string& resolved, std::string& reason) {
    namespace fs = std::filesystem;
    std::error_code ec;
    resolved = name;
    fs::file_status st = fs::symlink_status(name, ec);
    if (st.type() == fs::file_type::symlink) {
        // Kept as a link: its file is the one read, replaced and moved aside.
        resolved = fs::canonical(name, ec).string();
        if (ec) {
            reason = "is a symbolic link to nothing usable (" + ec.message() + ")";
            return false;
        }
        st = fs::status(resolved, ec);
    }
    switch (st.type()) {
    case fs::file_type::not_found:
        return true;
    case fs::file_type::regular:
        // Replacing it would work (the folder is what a rename needs), but the player marked
        // it so that it would not change. Root's access() says yes to anything: the mode says.
        if ((st.permissions() & (fs::perms::owner_write | fs::perms::group_write |
                                 fs::perms::others_write)) == fs::perms::none) {
            reason = "is read-only: nothing could be saved in it";
            return false;
        }
        if (::access(resolved.c_str(), W_OK) != 0) {
            reason = std::string("cannot be written: ") + std::strerror(errno);
            return false;
        }
        return true;
    case fs::file_type::directory:
        reason = "is a folder, not a file";
        return false;
    default:
        reason = "is not a regular file";
        return false;
    }
}

bool Lock(const std::string& name, bool& busy, std::string& reason) {
    Unlock();
    busy = false;
    // The lock is a file of its own: the preference file itself is replaced at every write,
    // and a lock on a replaced file holds nothing.
    std::error_code ec;
    const auto dir = std::filesystem::path(name).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    const std::string lock = name + ".lock";
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = PrintableText(lock) + " cannot be made: " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy = errno == EWOULDBLOCK;
        reason = busy ? "is in use by another instance of the game"
                      : PrintableText(lock) + " cannot be locked: " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    lockFd = fd;
    return true;
}

void Unlock() {
    if (lockFd < 0) return;
    ::close(lockFd);
    lockFd = -1;
}

bool RemoveStale(const std::string& name) {
    const std::string tmp = name + ".tmp";
    std::error_code ec;
    // Only a file the store would have written; anything else there is not its to remove.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(tmp, ec))) return false;
    return std::filesystem::remove(tmp, ec);
}

bool Read(const std::string& path, std::string& text, bool& exists, std::string& reason) {
    // Whether something is there is asked apart from whether it opens: a file that exists
    // but cannot be opened is unreadable, not missing, and must not be written over.
    std::error_code ec;
    exists = std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
    if (!exists) return true;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > MAX_BYTES) {
        reason = "larger than " + SizeText(MAX_BYTES) + ": " + SizeText(size);
        return false;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = std::string("cannot be opened: ") + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    // Bounded again as it is read: the file may have grown since it was measured.
    std::string buffer;
    buffer.reserve(ec ? 0 : static_cast<size_t>(size));
    char chunk[16384];
    while (in && buffer.size() <= MAX_BYTES) {
        in.read(chunk, sizeof chunk);
        buffer.append(chunk, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) {
        reason = std::string("cannot be read: ") + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    if (buffer.size() > MAX_BYTES) {
        reason = "larger than " + SizeText(MAX_BYTES);
        return false;
    }
    text = std::move(buffer);
    return true;
}

bool MoveAside(const std::string& path, const std::string& aside, std::string& reason) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) {
        reason = "it is not a regular file";
        return false;
    }
    std::filesystem::rename(path, aside, ec);
    if (ec) reason = ec.message();
    return !ec;
}

bool Write(const std::string& path, const std::string& text, std::string& reason) {
    std::error_code ec;
    const auto dir = std::filesystem::path(path).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    return files::WriteAtomically(path, text, reason);
}

} // namespace engine::prefs_storage
