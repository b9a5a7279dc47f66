#pragma once

#include "platform/app/finger_slots.h"
#include "platform/input/input_events.h"
#include "platform/input/touch.h"

#include <SDL.h>

#include <vector>

namespace engine {

/// Turns SDL's mouse and touch events into the touch layer's events: screen pixels of the
/// drawable (origin bottom-left, y up). The left mouse button is finger 0 and the mouse
/// without a button hovers; each touch-screen finger takes the lowest free finger index,
/// so the first finger down is finger 0. Mouse events SDL makes up from touches are
/// dropped, so a tap is not seen twice.
///
/// Beside them it makes the input events: keys (not SDL's repeats; the left and right
/// Ctrl, Shift and Alt as one key, down while either is held), typed text, the wheel, the left,
/// right and middle buttons and every mouse move, in the same pixels. Each is one a replay file
/// can hold: text that is not typed text is dropped and the wheel is clamped to what a line
/// may turn.
class InputTranslator {
public:
    /// The window's size in SDL's coordinates and its drawable's in pixels (they differ on
    /// high-density screens).
    void SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
    /// Appends what `e` means to the touch layer and to the input events (nothing for most
    /// events).
    void Translate(const SDL_Event& e, std::vector<TouchEvent>& touches, std::vector<InputEvent>& input);

private:
    glm::vec2 FromWindow(float x, float y) const;
    glm::vec2 FromNormalised(float x, float y) const;

    int windowWidth_ = 1, windowHeight_ = 1, drawableWidth_ = 1, drawableHeight_ = 1;
    FingerSlots slots_;
    /// The left and right modifier keys held, two bits each (Ctrl, Shift, Alt).
    unsigned sidesHeld_ = 0;
    /// The right and middle buttons held (the left is the slots' mouse).
    bool rightHeld_ = false, middleHeld_ = false;
};

} // namespace engine
