#include "platform/prefs/player_prefs.h"

#include "platform/base/json_text.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs_storage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

namespace engine {

namespace {

/// No preference needs values nested deeper; writing one back would recurse as deep.
constexpr int MAX_DEPTH = 64;

/// Whether the text nests arrays and objects deeper than MAX_DEPTH, outside its strings.
bool TooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (inString) {
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > MAX_DEPTH) return true;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return false;
}

/// Reads the store's text into `out`, each value as its JSON text, in the file's order; false
/// with a reason when it is not a JSON object.
bool Parse(const std::string& text, std::vector<std::pair<std::string, std::string>>& out,
           std::string& reason) {
    if (TooDeep(text)) {
        reason = "values nested deeper than " + std::to_string(MAX_DEPTH);
        return false;
    }
    Json doc;
    std::string unused;
    if (!ParseJson(text, doc, unused) || !doc.is_object()) {
        reason = "not a JSON object";
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) out.emplace_back(it.key(), DumpJson(it.value()));
    return true;
}

/// Reads a stored value as a whole number: an integer, or a number with no fraction written
/// otherwise (5e9); beyond int64_t's range it is held at the nearer end. False for anything else.
bool WholeNumber(const std::string& text, int64_t& out) {
    Json j;
    std::string unused;
    if (!ParseJson(text, j, unused)) return false;
    if (j.is_number_integer() && !j.is_number_unsigned()) {
        out = j.get<int64_t>();
        return true;
    }
    if (j.is_number_unsigned()) {
        out = static_cast<int64_t>(std::min<uint64_t>(j.get<uint64_t>(), INT64_MAX));
        return true;
    }
    if (!j.is_number_float()) return false;
    const double v = j.get<double>();
    if (!std::isfinite(v) || v != std::floor(v)) return false;
    // 2^63 itself is past the end, and a double near it cannot be cast.
    if (v >= 9223372036854775808.0)
        out = INT64_MAX;
    else if (v <= -9223372036854775808.0)
        out = INT64_MIN;
    else
        out = static_cast<int64_t>(v);
    return true;
}

/// A stored value as a message shows it: a string as its text in quotes, anything else as
/// JSON; escaped like every echo, and cut short past a line's worth.
std::string Shown(const std::string& json) {
    constexpr size_t LONGEST = 80;
    Json j;
    std::string unused;
    (void)ParseJson(json, j, unused);
    std::string text = j.is_string() ? "\"" + j.get<std::string>() + "\"" : json;
    if (text.size() > LONGEST) text = text.substr(0, LONGEST - 3) + "...";
    return PrintableText(text);
}

} // namespace

std::string PlayerPrefs::DefaultPath() { return prefs_storage::DefaultName(); }

const std::string& PlayerPrefs::Path() { return path_; }

void PlayerPrefs::Open(const std::string& path) {
    std::string error;
    if (!Open(path, error)) Log::Error(error);
}

void PlayerPrefs::Close() {
    prefs_storage::Unlock();
    path_.clear();
    values_.clear();
    warned_.clear();
}

bool PlayerPrefs::Open(const std::string& given, std::string& error) {
    Close();
    if (given.empty()) return true;
    const std::string what = std::string(prefs_storage::KIND) + " " + PrintableText(given);
    std::string path, reason;
    if (!prefs_storage::Resolve(given, path, reason)) {
        error = what + " " + reason;
        return false;
    }
    bool busy = false;
    if (!prefs_storage::Lock(path, busy, reason)) {
        if (busy) {
            error = what + " " + reason;
            return false;
        }
        // Nowhere to keep a lock (a read-only place, say): the game still plays.
        Log::Warning(what + " is not locked: " + reason);
    }
    path_ = path;
    // Held by this process now: a temporary file beside it is a dead write's.
    if (prefs_storage::RemoveStale(path))
        Log::Info("removed " + PrintableText(path) + ".tmp, left by a save that was cut short");
    ReadValues(what);
    return true;
}

void PlayerPrefs::ReadValues(const std::string& what) {
    const std::string& path = path_;
    Values read;
    std::string text, reason;
    bool exists = false;
    if (prefs_storage::Read(path, text, exists, reason) && (!exists || Parse(text, read, reason))) {
        values_ = std::move(read);
        return;
    }
    // Keep the unreadable value for the player (or a bug report) rather than overwrite it.
    const std::string aside = path + ".corrupt";
    std::string moveError;
    if (!prefs_storage::MoveAside(path, aside, moveError))
        Log::Warning(what + " is unreadable (" + reason + ") and could not be moved aside: " + moveError +
                     "; starting with no saved values");
    else
        Log::Warning(what + " is unreadable (" + reason + "); kept as " + PrintableText(aside) +
                     ", starting with no saved values");
}

PlayerPrefs::Values::iterator PlayerPrefs::Find(const std::string& key) {
    return std::find_if(values_.begin(), values_.end(),
                        [&key](const auto& entry) { return entry.first == key; });
}

int64_t PlayerPrefs::GetInt64(const std::string& key, int64_t defaultValue) {
    const auto it = Find(key);
    if (it == values_.end()) return defaultValue;
    int64_t value = 0;
    if (WholeNumber(it->second, value)) return value;
    // Left in the file as it is until this key is written; said once, however often it is read.
    // Writing the key replaces the value, so a copy of the store as it was read is kept aside
    // first: a hand-edited "3" is the player's level, and must not be lost with the next save.
    if (warned_.insert(key).second) {
        std::string kept = " in its place";
        if (!path_.empty()) {
            const std::string aside = path_ + ".corrupt";
            std::string reason;
            kept = prefs_storage::Write(aside, Text(), reason)
                       ? kept + "; the values as read are kept as " + PrintableText(aside)
                       : kept + "; a copy could not be kept (" + reason + ")";
        }
        Log::Warning(std::string(prefs_storage::KIND) + " " + PrintableText(path_) + ": \"" +
                     PrintableText(key) + "\" holds " + Shown(it->second) + ", not a whole number; reading " +
                     std::to_string(defaultValue) + kept);
    }
    return defaultValue;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    return static_cast<int>(std::clamp<int64_t>(GetInt64(key, defaultValue), INT_MIN, INT_MAX));
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    // JSON keys are text: a key that is not UTF-8 could never be written, and would make
    // every later write of the store fail with it.
    try {
        (void)DumpJson(Json(key));
    } catch (const Json::type_error&) {
        Log::Warning("preference key is not UTF-8 text; the value is not kept");
        return;
    }
    if (const auto it = Find(key); it != values_.end())
        it->second = std::to_string(value);
    else
        values_.emplace_back(key, std::to_string(value));
    warned_.erase(key);
    if (Save() && writeListener_) writeListener_(key, value);
}

bool PlayerPrefs::HasKey(const std::string& key) { return Find(key) != values_.end(); }

void PlayerPrefs::DeleteKey(const std::string& key) {
    const auto it = Find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    warned_.erase(key);
    Save();
}

std::string PlayerPrefs::Text() {
    // Written by hand, a key a line: each value goes back as the JSON text it was read as.
    std::string text = "{";
    for (size_t i = 0; i < values_.size(); ++i)
        text += (i == 0 ? "\n  " : ",\n  ") + DumpJson(Json(values_[i].first)) + ": " + values_[i].second;
    text += values_.empty() ? "}\n" : "\n}\n";
    return text;
}

bool PlayerPrefs::Save() {
    if (path_.empty()) return true;
    std::string reason;
    if (!prefs_storage::Write(path_, Text(), reason)) {
        Log::Warning(std::string(prefs_storage::KIND) + " " + PrintableText(path_) +
                     " could not be written: " + reason);
        return false;
    }
    return true;
}

} // namespace engine
