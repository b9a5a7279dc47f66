#include "platform/prefs/prefs_storage.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

namespace engine::prefs_storage {
namespace {

// Each call answers a C string made with malloc (the caller frees it), or 0. localStorage
// throws when the page may not use it (storage blocked, a file:// page in some browsers);
// that is an answer too, never a JavaScript error escaping into the frame.

// The stored text: "=<text>" when there, "-" when not, "!<reason>" when it cannot be read,
// ">" and its size in bytes when it holds more than `most` (and is not copied over).
// The body is JavaScript, which the formatter would break.
// clang-format off
EM_JS(char*, snapfit_storage_get, (const char* key, int most), {
    let answer;
    try {
        const value = window.localStorage.getItem(UTF8ToString(key));
        const bytes = value === null ? 0 : lengthBytesUTF8(value);
        answer = value === null ? '-' : bytes > most ? '>' + bytes : '=' + value;
    } catch (e) {
        answer = '!' + e;
    }
    const size = lengthBytesUTF8(answer) + 1;
    const out = _malloc(size);
    stringToUTF8(answer, out, size);
    return out;
});
// clang-format on

// Sets `key` to `value`: 0 when done, else the reason (a full storage, a blocked one).
// The body is JavaScript, which the formatter would break.
// clang-format off
EM_JS(char*, snapfit_storage_set, (const char* key, const char* value), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 0;
    } catch (e) {
        const answer = String(e);
        const size = lengthBytesUTF8(answer) + 1;
        const out = _malloc(size);
        stringToUTF8(answer, out, size);
        return out;
    }
});
// clang-format on

// Moves the value of `from` to `to`: 0 when done, else the reason.
// The body is JavaScript, which the formatter would break.
// clang-format off
EM_JS(char*, snapfit_storage_move, (const char* from, const char* to), {
    try {
        const storage = window.localStorage;
        const value = storage.getItem(UTF8ToString(from));
        if (value !== null) storage.setItem(UTF8ToString(to), value);
        storage.removeItem(UTF8ToString(from));
        return 0;
    } catch (e) {
        const answer = String(e);
        const size = lengthBytesUTF8(answer) + 1;
        const out = _malloc(size);
        stringToUTF8(answer, out, size);
        return out;
    }
});
// clang-format on

/// Takes a C string made by one of the calls above.
std::string Take(char* text) {
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

} // namespace

const char* const KIND = "preference key";

std::string DefaultName() { return "snapfit.prefs"; }

bool Resolve(const std::string& key, std::string& resolved, std::string&) {
    resolved = key;
    return true;
}

bool Lock(const std::string&, bool& busy, std::string&) {
    busy = false;
    return true;
}

void Unlock() {}

// One setItem replaces the whole value: nothing is ever left half-written.
bool RemoveStale(const std::string&) { return false; }

bool Read(const std::string& key, std::string& text, bool& exists, std::string& reason) {
    const std::string answer = Take(snapfit_storage_get(key.c_str(), static_cast<int>(MAX_BYTES)));
    exists = answer.empty() || answer[0] != '-';
    if (!answer.empty() && answer[0] == '=') {
        text = answer.substr(1);
        return true;
    }
    if (!exists) return true;
    if (answer[0] == '>') {
        reason = "larger than " + std::to_string(MAX_BYTES >> 20) + " MB: " + answer.substr(1) + " bytes";
        return false;
    }
    reason = "localStorage cannot be read: " + (answer.empty() ? std::string("no answer") : answer.substr(1));
    return false;
}

bool MoveAside(const std::string& key, const std::string& aside, std::string& reason) {
    reason = Take(snapfit_storage_move(key.c_str(), aside.c_str()));
    return reason.empty();
}

bool Write(const std::string& key, const std::string& text, std::string& reason) {
    reason = Take(snapfit_storage_set(key.c_str(), text.c_str()));
    return reason.empty();
}

} // namespace engine::prefs_storage
