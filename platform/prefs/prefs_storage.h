#pragma once

// Where the preference store keeps its text: a file natively (prefs_storage_native.cpp), a
// localStorage key in the browser (prefs_storage_web.cpp). The store itself (player_prefs.cpp)
// owns the format and the messages; these only move text.

#include <string>

namespace engine::prefs_storage {

/// What a store's name names, for messages: "preference file" or "preference key".
extern const char* const KIND;

/// The default name when the program gives none.
std::string DefaultName();
/// Reads the text stored under `name`. `exists` is false when nothing is there (not an
/// error); false with a reason when something is there but cannot be read.
[[nodiscard]] bool Read(const std::string& name, std::string& text, bool& exists, std::string& reason);
/// Moves what is stored under `name` to `aside`, replacing anything there; false with a reason.
[[nodiscard]] bool MoveAside(const std::string& name, const std::string& aside, std::string& reason);
/// Replaces the text under `name` in one step: a reader sees the old text or the new, never
/// a mix; false with a reason.
[[nodiscard]] bool Write(const std::string& name, const std::string& text, std::string& reason);

} // namespace engine::prefs_storage
