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
    /// Binds the store to a file (a localStorage key in the browser) and reads it, holding the
    /// file for this process until Close or the next Open; a write an earlier run left cut
    /// short beside it is removed. An empty path keeps values in memory only. False, with
    /// one line naming the file, when the path names something other than a file (a folder)
    /// or another process holds it; the store then keeps values in memory only and nothing
    /// on disk is touched.
    [[nodiscard]] static bool Open(const std::string& path, std::string& error);
    /// The same, for callers with no way to refuse (tests, tools): a refusal is logged.
    static void Open(const std::string& path);
    /// Lets the file go (after the last write): another process may open it.
    static void Close();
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
    static void ReadValues(const std::string& what);
    static inline std::function<void(const std::string&, int)> writeListener_;
    static inline std::string path_;
    static inline std::map<std::string, int> values_;
};

} // namespace engine
