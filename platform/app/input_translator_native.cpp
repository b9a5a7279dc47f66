/*
 * Turns one SDL event at a time into touch events, input events or both. Keys, text and the wheel
 * give input events only, touch-screen fingers give touch events only, and the left button and
 * mouse moves give both. The held state kept between calls (modifier sides, mouse buttons, finger
 * slots) filters out events that change nothing, so events must arrive in the order SDL sent them.
 * Positions depend on the sizes last given to SetSizes.
 */
#include "platform/app/input_translator.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

/// The engine's key for an SDL key, Key::None for keys it has no name for.
Key KeyFromSdl(SDL_Keycode sym) {
    // Letters, digits and function keys are mapped by offset, so Key must list each of these runs
    // consecutively and in SDL's order: SDLK_c is 2 past SDLK_a and becomes Key::A + 2.
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (sym - SDLK_0));
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (sym - SDLK_F1));
    switch (sym) {
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_DELETE:
        return Key::Delete;
    case SDLK_INSERT:
        return Key::Insert;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_END:
        return Key::End;
    case SDLK_PAGEUP:
        return Key::PageUp;
    case SDLK_PAGEDOWN:
        return Key::PageDown;
    case SDLK_MINUS:
        return Key::Minus;
    case SDLK_EQUALS:
        return Key::Equals;
    case SDLK_PERIOD:
        return Key::Period;
    case SDLK_COMMA:
        return Key::Comma;
    case SDLK_SLASH:
        return Key::Slash;
    case SDLK_BACKSLASH:
        return Key::Backslash;
    case SDLK_SEMICOLON:
        return Key::Semicolon;
    case SDLK_QUOTE:
        return Key::Apostrophe;
    case SDLK_LEFTBRACKET:
        return Key::LeftBracket;
    case SDLK_RIGHTBRACKET:
        return Key::RightBracket;
    case SDLK_BACKQUOTE:
        return Key::Grave;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return Key::Ctrl;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return Key::Shift;
    case SDLK_LALT:
    case SDLK_RALT:
        return Key::Alt;
    default:
        return Key::None;
    }
}

/// The bit of a modifier key's side in InputTranslator's sidesHeld_ (left Ctrl 1, right Ctrl 2,
/// then Shift's and Alt's in turn), or 0 for other keys.
unsigned SideBit(SDL_Keycode sym) {
    switch (sym) {
    case SDLK_LCTRL:
        return 1U;
    case SDLK_RCTRL:
        return 2U;
    case SDLK_LSHIFT:
        return 4U;
    case SDLK_RSHIFT:
        return 8U;
    case SDLK_LALT:
        return 16U;
    case SDLK_RALT:
        return 32U;
    default:
        return 0;
    }
}

// Each KMOD mask covers the left and right key, so either side sets the modifier.
KeyMods ModsFromSdl(Uint16 mod) {
    KeyMods mods = KeyMods::None;
    if ((mod & KMOD_CTRL) != 0) mods = mods | KeyMods::Ctrl;
    if ((mod & KMOD_SHIFT) != 0) mods = mods | KeyMods::Shift;
    if ((mod & KMOD_ALT) != 0) mods = mods | KeyMods::Alt;
    return mods;
}

// NaN and infinities become 0 before the clamp, since std::clamp would let a NaN through.
float ClampNotches(float v) {
    constexpr auto MOST = static_cast<float>(MAX_WHEEL_NOTCHES);
    return std::isfinite(v) ? std::clamp(v, -MOST, MOST) : 0.0f;
}

} // namespace

// Sizes are kept at 1 or more, because FromWindow divides by the window's size and a window may
// report 0.
void InputTranslator::SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    windowWidth_ = std::max(1, windowWidth);
    windowHeight_ = std::max(1, windowHeight);
    drawableWidth_ = std::max(1, drawableWidth);
    drawableHeight_ = std::max(1, drawableHeight);
}

// Scales to drawable pixels, then flips y. With an 800 x 600 window and a 1600 x 1200 drawable,
// (100, 50) becomes (200, 1200 - 100) = (200, 1100).
glm::vec2 InputTranslator::FromWindow(float x, float y) const {
    const float sx = static_cast<float>(drawableWidth_) / static_cast<float>(windowWidth_);
    const float sy = static_cast<float>(drawableHeight_) / static_cast<float>(windowHeight_);
    return {x * sx, static_cast<float>(drawableHeight_) - y * sy};
}

// SDL gives finger positions as fractions of the window with y down, so the window's size plays no
// part: (0.25, 0.25) on a 1600 x 1200 drawable is (400, 900).
glm::vec2 InputTranslator::FromNormalised(float x, float y) const {
    return {x * static_cast<float>(drawableWidth_), (1.0f - y) * static_cast<float>(drawableHeight_)};
}

void InputTranslator::Translate(const SDL_Event& e, std::vector<TouchEvent>& touches,
                                std::vector<InputEvent>& input) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // The engine's consumers make their own repeats from what is held.
        if (e.key.repeat != 0) return;
        const Key key = KeyFromSdl(e.key.keysym.sym);
        if (key == Key::None) return;
        const bool down = e.type == SDL_KEYDOWN;
        KeyMods mods = ModsFromSdl(e.key.keysym.mod);
        if (const unsigned side = SideBit(e.key.keysym.sym); side != 0) {
            // One Ctrl key: down with the first side pressed, up with the last released.
            const unsigned both = key == Key::Ctrl ? 3U : key == Key::Shift ? 12U : 48U;
            // Left Ctrl down takes the bits from 0 to 1 and sends a KeyDown; right Ctrl down (3)
            // and left Ctrl up (2) leave the key held and send nothing; right Ctrl up (0) sends
            // the KeyUp.
            const bool wasHeld = (sidesHeld_ & both) != 0;
            sidesHeld_ = down ? sidesHeld_ | side : sidesHeld_ & ~side;
            const bool held = (sidesHeld_ & both) != 0;
            if (wasHeld == held) return;
            // Its own modifier as it is once applied (a Ctrl press carries Ctrl, its release
            // not), whichever way SDL's state was taken.
            const auto others =
                static_cast<KeyMods>(static_cast<uint8_t>(mods) & ~static_cast<uint8_t>(ModOf(key)));
            mods = held ? others | ModOf(key) : others;
        }
        input.push_back(down ? InputEvent::KeyDown(key, mods) : InputEvent::KeyUp(key, mods));
        return;
    }
    case SDL_TEXTINPUT:
        // Text arrives as its own SDL event, apart from the key presses that produced it.
        if (IsTypedText(e.text.text)) input.push_back(InputEvent::Typed(e.text.text));
        return;
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
        // A "natural" scroll setting reverses the wheel: the notches are the hand's.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        // The precise amounts keep fractions of a notch: a flipped 1.5 is sent as -1.5.
        input.push_back(InputEvent::Wheel(
            {ClampNotches(flip * e.wheel.preciseX), ClampNotches(flip * e.wheel.preciseY)},
            FromWindow(static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY))));
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        const glm::vec2 at = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        MouseButton button = MouseButton::Left;
        if (e.button.button == SDL_BUTTON_LEFT) {
            // A second down, or an up with no down before it, is dropped, so finger 0 sees downs
            // and ups strictly in turn.
            if (down == slots_.MouseDown()) return;
            slots_.SetMouseDown(down);
            // The left button goes out twice, here as finger 0 and below as a button event; the
            // right and middle buttons never reach the touch layer.
            touches.push_back({down ? TouchPhase::Down : TouchPhase::Up, 0, at});
        } else if (e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_MIDDLE) {
            const bool right = e.button.button == SDL_BUTTON_RIGHT;
            button = right ? MouseButton::Right : MouseButton::Middle;
            // A reference, so that the assignment below updates the member for the button in
            // question.
            bool& held = right ? rightHeld_ : middleHeld_;
            if (held == down) return;
            held = down;
        } else {
            return; // the side buttons have no name
        }
        input.push_back(down ? InputEvent::ButtonDown(button, at) : InputEvent::ButtonUp(button, at));
        return;
    }
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        const glm::vec2 at = FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        // The slots' mouse state decides the phase: a move is a drag only after a left press was
        // accepted.
        touches.push_back({slots_.MouseDown() ? TouchPhase::Move : TouchPhase::Hover, 0, at});
        input.push_back(InputEvent::MouseMove(at));
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Only a down may claim an index; a motion or up of a finger with none gives -1 and is
        // ignored.
        const int finger = slots_.ForTouch(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (finger < 0) return;
        const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Down
                                 : e.type == SDL_FINGERUP ? TouchPhase::Up
                                                          : TouchPhase::Move;
        // The index was read above, so the Up still carries it although the slot is free again for
        // the next finger down.
        if (phase == TouchPhase::Up) slots_.Release(e.tfinger.fingerId);
        touches.push_back({phase, finger, FromNormalised(e.tfinger.x, e.tfinger.y)});
        return;
    }
    default:
        return;
    }
}

} // namespace engine
