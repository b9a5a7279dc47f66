/*
 * Finds changed files by comparing two snapshots of a folder tree, each a sorted map from relative
 * path to time and size. The constructor takes the first one, so files already there are not
 * reported. Poll waits until its time has come; Look then takes a new snapshot, walks it beside
 * the old one and keeps it for the next comparison.
 */
#include "platform/assets/file_watcher.h"

#include <filesystem>

namespace engine {

namespace fs = std::filesystem;

FileWatcher::FileWatcher(std::string root, double now, double interval)
    : root_(std::move(root)), interval_(interval), next_(now + interval) {
    stamps_ = Scan();
}

std::map<std::string, FileWatcher::Stamp> FileWatcher::Scan() const {
    std::map<std::string, Stamp> out;
    std::error_code ec;
    // A folder that cannot be walked (gone, or mid-rename) reads as what it holds; the next
    // look sees it again.
    for (fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.front() == '.') {
            // Skipping a hidden folder's own entry would still let the walk enter it.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) continue;
        // A separate code, because an error in ec ends the whole walk.
        std::error_code fileError;
        if (!it->is_regular_file(fileError)) continue;
        Stamp s;
        s.time = static_cast<int64_t>(it->last_write_time(fileError).time_since_epoch().count());
        s.size = it->file_size(fileError);
        if (fileError) continue;
        out[it->path().lexically_relative(root_).generic_string()] = s;
    }
    return out;
}

std::vector<std::string> FileWatcher::Poll(double now) {
    if (now < next_) return {};
    // Counted from now, so a long pause leads to one look and not to several in a row.
    next_ = now + interval_;
    return Look();
}

std::vector<std::string> FileWatcher::Look() {
    std::map<std::string, Stamp> now = Scan();
    std::vector<std::string> changed;
    // Both maps are sorted by path: one walk finds the new, the changed and the gone.
    auto a = stamps_.begin();
    auto b = now.begin();
    while (a != stamps_.end() || b != now.end()) {
        // Old a, c against new b, c gives a as gone, b as new, then compares c.
        if (b == now.end() || (a != stamps_.end() && a->first < b->first)) {
            changed.push_back(a->first);
            ++a;
        } else if (a == stamps_.end() || b->first < a->first) {
            changed.push_back(b->first);
            ++b;
        } else {
            if (!(a->second == b->second)) changed.push_back(a->first);
            ++a;
            ++b;
        }
    }
    stamps_ = std::move(now);
    return changed;
}

} // namespace engine
