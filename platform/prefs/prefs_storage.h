#pragma once

// Where the preference store keeps its text: a file natively (prefs_storage_native.cpp), a
// localStorage key in the browser (prefs_storage_web.cpp). The store itself (player_prefs.cpp)
// owns the format and the messages; these only move text.

#include <cstddef>
#include <string>

namespace engine::prefs_storage {

/// What a store's name names, for messages: "preference file" or "preference key".
extern const char* const KIND;

/// The most a store's text may hold: a few values take a few dozen bytes, and anything larger
/// is not read at all (it would cost the start its time and memory), but kept aside unread.
constexpr size_t MAX_BYTES = 1 << 20;

/// The default name when the program gives none; empty when there is no home folder to keep
/// it in (natively, neither XDG_DATA_HOME nor HOME names an absolute folder).
std::string DefaultName();
/// What the store will use for `name`: a file natively (a symbolic link is followed to the
/// file it names), the key itself in the browser. False with a reason when `name` names
/// something that is not a file of its own (a folder, a device, a link to nothing) or a file
/// the store could not write (marked read-only), which it must not replace behind the
/// player's back.
[[nodiscard]] bool Resolve(const std::string& name, std::string& resolved, std::string& reason);
/// Holds `name` for this process until Unlock, so a second process on it is refused: false
/// with `busy` when another holds it, false with a reason (not busy) when no lock can be
/// made at all. The browser has one page's storage and always succeeds.
[[nodiscard]] bool Lock(const std::string& name, bool& busy, std::string& reason);
void Unlock();
/// Removes what an interrupted write left beside `name`; true when something was removed.
bool RemoveStale(const std::string& name);
/// Reads the text stored under `name`. `exists` is false when nothing is there (not an
/// error); false with a reason when something is there but cannot be read, or holds more
/// than MAX_BYTES (then it is not read).
[[nodiscard]] bool Read(const std::string& name, std::string& text, bool& exists, std::string& reason);
/// Moves what is stored under `name` to `aside`, replacing anything there; false with a reason.
[[nodiscard]] bool MoveAside(const std::string& name, const std::string& aside, std::string& reason);
/// Replaces the text under `name` in one step: a reader sees the old text or the new, never
/// a mix; false with a reason. Natively the folder is made if missing and the file written
/// by files::WriteAtomically (platform/base/atomic_write.h), whose calls a test can replace.
[[nodiscard]] bool Write(const std::string& name, const std::string& text, std::string& reason);

} // namespace engine::prefs_storage
