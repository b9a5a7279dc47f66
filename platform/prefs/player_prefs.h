#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace engine {

/// The preference store: integers by string key in a small JSON file. Every change is
/// written at once, atomically: to a temporary file, flushed to disk, then renamed over the
/// old one, so the file always holds either the old or the new values. A file that cannot
/// be read (not a JSON object, values nested more than 64 deep, or larger than
/// prefs_storage::MAX_BYTES, which is not read at all) is reported as a warning naming it,
/// kept aside as "<file>.corrupt", and the store starts empty.
///
/// Keys this program never reads are kept whatever they hold (strings, objects, arrays) and
/// written back with the values they were read with, in the file's order (a number may be
/// spelled anew: 1e5 as 100000.0); a value read as an integer that is not a whole number
/// reads as the default, with one warning.
///
/// In the browser the "file" is a localStorage key of the page's origin holding the same
/// JSON text (one setItem, so also old or new values, never a mix); an unreadable value is
/// kept aside under "<key>.corrupt" in the same way.
class PlayerPrefs {
public:
    /// Binds the store to a file (a localStorage key in the browser) and reads it, holding the
    /// file for this process until Close or the next Open; a write an earlier run left cut
    /// short beside it is removed. An empty path keeps values in memory only. False, with
    /// one line naming the file, when the path names something other than a file (a folder),
    /// a file marked read-only, or one another process holds; the store then keeps values in
    /// memory only and nothing on disk is touched.
    [[nodiscard]] static bool Open(const std::string& path, std::string& error);
    /// The same, for callers with no way to refuse (tests, tools): a refusal is logged.
    static void Open(const std::string& path);
    /// Lets the file go (after the last write): another process may open it.
    static void Close();
    /// The default file: $XDG_DATA_HOME/snapfit/prefs.json, else ~/.local/share/snapfit/prefs.json;
    /// in the browser the key "snapfit.prefs". Empty when neither variable names an absolute
    /// folder: there is no home to keep it in.
    static std::string DefaultPath();
    static const std::string& Path();

    /// The whole number stored under `key`, held within int's range; `defaultValue` when there
    /// is none or the value is not a whole number (a warning then, once per key, and the store
    /// as read is kept as `<file>.corrupt`, since writing the key will replace the value).
    static int GetInt(const std::string& key, int defaultValue = 0);
    /// The same, wide: a stored number beyond int's range reads as itself (held within
    /// int64_t's), for a caller that corrects it and says by how much.
    static int64_t GetInt64(const std::string& key, int64_t defaultValue = 0);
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
    using Values = std::vector<std::pair<std::string, std::string>>;
    static void ReadValues(const std::string& what);
    static Values::iterator Find(const std::string& key);
    /// The store's text as it is written: the values, each as the JSON text it was read as.
    static std::string Text();
    static inline std::function<void(const std::string&, int)> writeListener_;
    static inline std::string path_;
    /// Each key with its value's JSON text, in the file's order (new keys last); a handful in
    /// practice, so a search is a walk.
    static inline Values values_;
    /// The keys whose value was not a whole number and has been warned about.
    static inline std::set<std::string> warned_;
};

} // namespace engine
