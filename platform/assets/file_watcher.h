#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {

/// Notices the files under a folder that changed on disk, by looking at every file's
/// modification time and size at most once an interval of the caller's clock: no threads and
/// no system notifications, so the game and the editor poll it from their frame. Files being
/// written by an atomic save ("*.tmp") and hidden ones (an editor's ".name.swp") are left out.
class FileWatcher {
public:
    /// Watches `root` from its state now; the first look comes `interval` after `now`.
    FileWatcher(std::string root, double now, double interval = 1.0);

    const std::string& Root() const { return root_; }
    /// The files seen at the last look.
    size_t Files() const { return stamps_.size(); }

    /// At most once an interval (`now` in the caller's seconds, game time in the game): the
    /// paths under the root, '/'-separated and sorted, of files that appeared, changed (time
    /// or size) or went since the last look. Empty between looks.
    std::vector<std::string> Poll(double now);
    /// Looks now, whatever the clock says.
    std::vector<std::string> Look();

private:
    struct Stamp {
        int64_t time = 0;
        uintmax_t size = 0;
        bool operator==(const Stamp& o) const { return time == o.time && size == o.size; }
    };
    std::map<std::string, Stamp> Scan() const;

    std::string root_;
    double interval_;
    double next_;
    std::map<std::string, Stamp> stamps_;
};

} // namespace engine
