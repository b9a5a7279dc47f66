#pragma once

#include "platform/input/keyboard.h"
#include "platform/world/world.h"

#include <glm/vec2.hpp>

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// What an input event is.
enum class InputKind : uint8_t {
    Key,    ///< a key went down or up: `key`, `mods`, `down`
    Text,   ///< text typed (a character, or an input method's composed word): `text`, UTF-8
    Wheel,  ///< the wheel turned at `position`: `wheel`
    Button, ///< a mouse button went down or up at `position`: `button`, `down`
    Mouse,  ///< the pointer moved to `position` (with or without buttons held)
};

/// One keyboard or mouse event, beside the touch layer's events: the left mouse button is also
/// finger 0 there, exactly as without these. Positions are screen pixels, origin bottom-left,
/// y up. `frame` works as TouchEvent's: the frame whose input step applies it, negative for the
/// next input step, a passed frame at the next input step.
struct InputEvent {
    InputKind kind = InputKind::Key;
    Key key = Key::None;
    /// Key: the modifiers held once this event is applied (a Ctrl press carries Ctrl).
    KeyMods mods = KeyMods::None;
    /// Key and Button: pressed (true) or released.
    bool down = false;
    MouseButton button = MouseButton::Left;
    glm::vec2 position{0.0f};
    /// Wheel: notches turned, x to the right, y away from the player (scrolling up); fractions
    /// from a touchpad.
    glm::vec2 wheel{0.0f};
    std::string text;
    int64_t frame = -1;

    static InputEvent KeyDown(Key key, KeyMods mods = KeyMods::None, int64_t frame = -1);
    static InputEvent KeyUp(Key key, KeyMods mods = KeyMods::None, int64_t frame = -1);
    static InputEvent Typed(std::string text, int64_t frame = -1);
    static InputEvent Wheel(glm::vec2 wheel, glm::vec2 position, int64_t frame = -1);
    static InputEvent ButtonDown(MouseButton button, glm::vec2 position, int64_t frame = -1);
    static InputEvent ButtonUp(MouseButton button, glm::vec2 position, int64_t frame = -1);
    static InputEvent MouseMove(glm::vec2 position, int64_t frame = -1);

    bool operator==(const InputEvent&) const = default;
};

/// The keyboard and mouse of a world, for whoever asks (the editor; the game reads touches).
///
/// In each frame's input step it takes the events due this frame, in the order given, into
/// Events() and updates the held state from them; code reads both in its Update. The list
/// holds this frame's events only: the next input step replaces it. A key pressed and released
/// within one frame shows both events and is not held after.
///
/// The most a Wheel event turns along either axis, in notches (a window's are clamped to it).
inline constexpr int MAX_WHEEL_NOTCHES = 10000;
/// The most text one Text event carries, in bytes.
inline constexpr size_t MAX_TYPED_TEXT = 256;
/// Text a Text event may carry: 1 to MAX_TYPED_TEXT bytes of valid UTF-8 with no control
/// characters (Enter, Tab and Backspace are keys, not text).
bool IsTypedText(std::string_view text);

/// One per world, made on first use (`Of`).
class InputEvents final : public WorldSystem {
public:
    /// Made by World::Service; the world owns it.
    explicit InputEvents(World&) {}
    ~InputEvents() override;

    static InputEvents& Of(World& world);
    /// The input events of this world if they were made, else nullptr.
    static InputEvents* Find(World& world);
    static InputEvents& Get() { return Of(World::Current()); }

    /// Queues an event (see InputEvent for when it applies).
    void Push(const InputEvent& event);
    /// Events not yet applied.
    size_t Pending() const { return queue_.size(); }

    /// This frame's events, in the order they were given.
    const std::vector<InputEvent>& Events() const { return events_; }
    /// Held after this frame's events.
    bool KeyHeld(Key key) const { return keys_.test(static_cast<size_t>(key)); }
    bool ButtonHeld(MouseButton button) const { return buttons_.test(static_cast<size_t>(button)); }
    /// The modifiers of the last key event (none before any).
    KeyMods Mods() const { return mods_; }
    /// Where the last mouse, button or wheel event was (screen pixels, origin bottom-left).
    glm::vec2 PointerPosition() const { return pointer_; }

    void OnInput() override;

private:
    std::vector<InputEvent> queue_;
    std::vector<InputEvent> events_;
    std::bitset<KEY_COUNT> keys_;
    std::bitset<MOUSE_BUTTON_COUNT> buttons_;
    KeyMods mods_ = KeyMods::None;
    glm::vec2 pointer_{0.0f};
};

} // namespace engine
