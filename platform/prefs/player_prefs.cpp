#include "platform/prefs/player_prefs.h"

#include "platform/base/json_text.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs_storage.h"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

/// Reads the store's text into `out`; false with a reason when it is not a JSON object of
/// integers.
bool Parse(const std::string& text, std::map<std::string, int>& out, std::string& reason) {
    Json doc;
    std::string unused;
    if (!ParseJson(text, doc, unused) || !doc.is_object()) {
        reason = "not a JSON object";
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const auto& v = it.value();
        if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX) {
            reason = "the value of \"" + PrintableText(it.key()) + "\" is not a 32-bit integer";
            return false;
        }
        out[it.key()] = v.get<int>();
    }
    return true;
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
}

bool PlayerPrefs::Open(const std::string& given, std::string& error) {
    Close();
    if (given.empty()) return true;
    const std::string what = std::string(prefs_storage::KIND) + " " + given;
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
        Log::Info("removed " + path + ".tmp, left by a save that was cut short");
    ReadValues(what);
    return true;
}

void PlayerPrefs::ReadValues(const std::string& what) {
    const std::string& path = path_;
    std::map<std::string, int> read;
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
        Log::Warning(what + " is unreadable (" + reason + "); kept as " + aside +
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
        (void)DumpJson(Json(key));
    } catch (const nlohmann::ordered_json::type_error&) {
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
    std::string reason;
    if (!prefs_storage::Write(path_, DumpJson(doc, 2) + "\n", reason)) {
        Log::Warning(std::string(prefs_storage::KIND) + " " + path_ + " could not be written: " + reason);
        return false;
    }
    return true;
}

} // namespace engine
