/*
 * Converts keys, modifier sets and mouse buttons to their file names and back. Both directions
 * read the same tables, so a spelling changed there changes for writing and reading together. Key
 * and button names are found by using the enum value as an index, so table order must match enum
 * order; modifiers are bits and carry their value beside the name.
 */
#include "platform/input/keyboard.h"

#include <array>

namespace engine {
namespace {

/// Every key's file name, in the enum's order, a line per group of keys as the enum has them.
// clang-format off
constexpr std::array<const char*, KEY_COUNT> KEY_NAMES = {
    "none",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12",
    "escape", "enter", "tab", "space", "backspace", "delete", "insert",
    "left", "right", "up", "down", "home", "end", "pageup", "pagedown",
    "minus", "equals", "period", "comma", "slash", "backslash", "semicolon", "apostrophe",
    "leftbracket", "rightbracket", "grave",
    "ctrl", "shift", "alt",
};
// clang-format on

struct ModName {
    KeyMods mod;
    std::string_view name;
};
// This order is the order in which ModsName writes the names.
constexpr ModName MOD_NAMES[] = {{KeyMods::Ctrl, "ctrl"}, {KeyMods::Shift, "shift"}, {KeyMods::Alt, "alt"}};

constexpr std::array<const char*, MOUSE_BUTTON_COUNT> BUTTON_NAMES = {"left", "right", "middle"};

} // namespace

const char* KeyName(Key key) {
    const auto i = static_cast<size_t>(key);
    return i < KEY_NAMES.size() ? KEY_NAMES[i] : "none";
}

// "none" is in the table, so it yields Key::None; only an unknown name yields nothing.
std::optional<Key> KeyFromName(std::string_view name) {
    for (size_t i = 0; i < KEY_NAMES.size(); ++i)
        if (name == KEY_NAMES[i]) return static_cast<Key>(i);
    return std::nullopt;
}

std::string ModsName(KeyMods mods) {
    std::string out;
    for (const ModName& m : MOD_NAMES)
        if (HasMods(mods, m.mod)) {
            if (!out.empty()) out += '+';
            out += m.name;
        }
    return out;
}

// Takes one part up to each '+': "shift+ctrl" adds Shift (2), then Ctrl (1), and returns 3.
std::optional<KeyMods> ModsFromName(std::string_view name) {
    KeyMods mods = KeyMods::None;
    if (name.empty()) return mods;
    while (true) {
        const size_t plus = name.find('+');
        const std::string_view part = name.substr(0, plus);
        bool known = false;
        // A modifier already in the set does not match again, so "ctrl+ctrl" fails on its second
        // part.
        for (const ModName& m : MOD_NAMES)
            if (part == m.name && !HasMods(mods, m.mod)) {
                mods = mods | m.mod;
                known = true;
            }
        if (!known) return std::nullopt;
        if (plus == std::string_view::npos) return mods;
        // After "ctrl+" an empty part remains, which matches no name, so a trailing '+' is
        // refused.
        name.remove_prefix(plus + 1);
    }
}

const char* ButtonName(MouseButton button) {
    const auto i = static_cast<size_t>(button);
    // A value outside the table reads as "left".
    return i < BUTTON_NAMES.size() ? BUTTON_NAMES[i] : "left";
}

std::optional<MouseButton> ButtonFromName(std::string_view name) {
    for (size_t i = 0; i < BUTTON_NAMES.size(); ++i)
        if (name == BUTTON_NAMES[i]) return static_cast<MouseButton>(i);
    return std::nullopt;
}

} // namespace engine
