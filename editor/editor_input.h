#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <string>

namespace editor {

enum class MouseButton : uint8_t { Left, Right, Middle };

/// Modifier keys held with an event, as bits.
enum Mods : uint8_t { MOD_NONE = 0, MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4 };

/// One event of the editor's input, whatever made it (the window, a replay, a test): the
/// pointer in the window's pixels with the origin at the top-left and y down, as the widgets
/// lay out. Keys are named in lower case: "a" to "z", "0" to "9", "f1" to "f12", "delete",
/// "backspace", "enter", "escape", "tab", "space", "left", "right", "up", "down", "home", "end".
struct InputEvent {
    enum class Kind : uint8_t { Move, ButtonDown, ButtonUp, Wheel, KeyDown, KeyUp, Text };
    Kind kind = Kind::Move;
    glm::vec2 position{0.0f};
    MouseButton button = MouseButton::Left;
    float wheel = 0;  ///< Notches; positive away from the user.
    std::string key;  ///< KeyDown and KeyUp.
    uint8_t mods = 0; ///< Mods held.
    std::string text; ///< Text: UTF-8 typed.

    static InputEvent Move(glm::vec2 at) {
        InputEvent e;
        e.position = at;
        return e;
    }
    static InputEvent Button(MouseButton b, bool down, glm::vec2 at, uint8_t mods = 0) {
        InputEvent e;
        e.kind = down ? Kind::ButtonDown : Kind::ButtonUp;
        e.position = at;
        e.button = b;
        e.mods = mods;
        return e;
    }
    static InputEvent Wheel(float notches, glm::vec2 at, uint8_t mods = 0) {
        InputEvent e;
        e.kind = Kind::Wheel;
        e.position = at;
        e.wheel = notches;
        e.mods = mods;
        return e;
    }
    static InputEvent Key(std::string name, bool down, uint8_t mods = 0) {
        InputEvent e;
        e.kind = down ? Kind::KeyDown : Kind::KeyUp;
        e.key = std::move(name);
        e.mods = mods;
        return e;
    }
};

} // namespace editor
