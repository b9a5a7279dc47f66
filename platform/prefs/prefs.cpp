#include "platform/prefs/prefs.h"

#include "platform/log/log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace engine {
namespace {

/// Reads the file into `out`; false with a reason when its content is not a JSON object of
/// integers. A missing file is not an error.
bool ReadFile(const std::string& path, std::map<std::string, int>& out, std::string& reason, bool& exists) {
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
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        reason = "not a JSON object";
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const auto& v = it.value();
        if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX) {
            reason = "the value of \"" + it.key() + "\" is not a 32-bit integer";
            return false;
        }
        out[it.key()] = v.get<int>();
    }
    return true;
}

} // namespace

std::string PlayerPrefs::DefaultPath() {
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

const std::string& PlayerPrefs::Path() { return path_; }

void PlayerPrefs::Open(const std::string& path) {
    path_ = path;
    values_.clear();
    if (path.empty()) return;
    std::map<std::string, int> read;
    std::string reason;
    bool exists = false;
    if (ReadFile(path, read, reason, exists)) {
        values_ = std::move(read);
        return;
    }
    // Keep the unreadable file for the player (or a bug report) rather than overwrite it.
    const std::string aside = path + ".corrupt";
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec)
        Log::Warning("preference file " + path + " is unreadable (" + reason + ") and could not be moved aside: " +
                     ec.message() + "; starting with no saved values");
    else
        Log::Warning("preference file " + path + " is unreadable (" + reason + "); kept as " + aside +
                     ", starting with no saved values");
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    // JSON keys are text: a key that is not UTF-8 could never be written, and would make
    // every later write of the store fail with it.
    try {
        (void)nlohmann::json(key).dump();
    } catch (const nlohmann::json::type_error&) {
        Log::Warning("preference key is not UTF-8 text; the value is not kept");
        return;
    }
    values_[key] = value;
    if (Save() && writeListener_) writeListener_(key, value);
}

bool PlayerPrefs::HasKey(const std::string& key) { return values_.count(key) != 0; }

void PlayerPrefs::DeleteKey(const std::string& key) {
    if (values_.erase(key)) Save();
}

bool PlayerPrefs::Save() {
    if (path_.empty()) return true;
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (auto& [k, v] : values_) doc[k] = v;
    const std::string text = doc.dump(2) + "\n";

    std::error_code ec;
    const auto dir = std::filesystem::path(path_).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    const std::string tmp = path_ + ".tmp";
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
    if (ok) ok = check(std::rename(tmp.c_str(), path_.c_str()) == 0);
    if (!ok) {
        Log::Warning("preference file " + path_ + " could not be written: " + std::strerror(error));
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

} // namespace engine
