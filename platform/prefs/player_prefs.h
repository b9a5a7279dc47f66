#pragma once

#include <functional>
#include <map>
#include <string>

namespace engine {

/// The preference store: integers by string key in a small JSON file. Every change is
/// written at once, atomically: to a temporary file, flushed to disk, then renamed over the
/// old one, so the file always holds either the old or the new values. A file that cannot
/// be read is reported as a warning naming it, kept aside as "<file>.corrupt", and the store
/// starts empty.
///
/// In the browser the "file" is a localStorage key of the page's origin holding the same
/// JSON text (one setItem, so also old or new values, never a mix); an unreadable value is
/// kept aside under "<key>.corrupt" in the same way.
class PlayerPrefs {
public:
    /// Binds the store to a file (a localStorage key in the browser) and reads it. An empty
    /// path keeps values in memory only.
    static void Open(const std::string& path);
    /// The default file: $XDG_DATA_HOME/snapfit/prefs.json, else ~/.local/share/snapfit/prefs.json;
    /// in the browser the key "snapfit.prefs".
    static std::string DefaultPath();
    static const std::string& Path();

    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    /// Writes the values now; false (and a warning) when they cannot be written.
    static bool Save();
    /// Called after each SetInt whose value was written (the program traces saves with it);
    /// one listener at a time, an empty one removes it.
    static void SetWriteListener(std::function<void(const std::string& key, int value)> listener) {
        writeListener_ = std::move(listener);
    }

private:
    static inline std::function<void(const std::string&, int)> writeListener_;
    static inline std::string path_;
    static inline std::map<std::string, int> values_;
};

} // namespace engine
