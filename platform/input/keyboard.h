#pragma once

// The keyboard's and the mouse's names, the engine's own: the platform maps its keys onto them,
// and replay files spell them (KeyName).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// A key by what it means, not where it sits: letters are the letters the keyboard's layout
/// prints on them. Left and right Ctrl, Shift and Alt are one key each; the keypad's Enter is
/// Enter. (Kept by hand, a line per group of keys.)
// clang-format off
enum class Key : uint8_t {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Escape, Enter, Tab, Space, Backspace, Delete, Insert,
    Left, Right, Up, Down, Home, End, PageUp, PageDown,
    Minus, Equals, Period, Comma, Slash, Backslash, Semicolon, Apostrophe, LeftBracket, RightBracket,
    Grave,
    Ctrl, Shift, Alt,
};
// clang-format on
/// How many keys there are, None included (for tables indexed by key).
inline constexpr int KEY_COUNT = static_cast<int>(Key::Alt) + 1;

/// The modifiers held with a key, as bits.
enum class KeyMods : uint8_t { None = 0, Ctrl = 1, Shift = 2, Alt = 4 };
constexpr KeyMods operator|(KeyMods a, KeyMods b) {
    return static_cast<KeyMods>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr KeyMods operator&(KeyMods a, KeyMods b) {
    return static_cast<KeyMods>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
/// Every modifier in `wanted` is in `mods`.
constexpr bool HasMods(KeyMods mods, KeyMods wanted) { return (mods & wanted) == wanted; }
/// The modifier a modifier key holds (Key::Ctrl -> KeyMods::Ctrl), KeyMods::None for other keys.
constexpr KeyMods ModOf(Key key) {
    return key == Key::Ctrl    ? KeyMods::Ctrl
           : key == Key::Shift ? KeyMods::Shift
           : key == Key::Alt   ? KeyMods::Alt
                               : KeyMods::None;
}

enum class MouseButton : uint8_t { Left, Right, Middle };
inline constexpr int MOUSE_BUTTON_COUNT = 3;

/// The key's name in files: "a", "0", "f1", "escape", "pageup", "ctrl"... ("none" for None).
const char* KeyName(Key key);
/// The key a name names (KeyName's own spellings only), or nothing.
std::optional<Key> KeyFromName(std::string_view name);
/// "ctrl", "shift", "alt" joined by "+" in that order ("ctrl+shift"); "" for none.
std::string ModsName(KeyMods mods);
/// Reads ModsName's spelling back (each modifier at most once, any order), or nothing.
std::optional<KeyMods> ModsFromName(std::string_view name);
/// "left", "right", "middle".
const char* ButtonName(MouseButton button);
std::optional<MouseButton> ButtonFromName(std::string_view name);

} // namespace engine
