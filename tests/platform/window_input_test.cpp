/*
 * Feeds hand-built SDL events through engine::InputTranslator and compares the two streams that
 * come out: touches, which Feed returns, and engine input events, which gather in the fixture's
 * `events`. The free functions each build one zeroed SDL_Event and fill in the fields a test cares
 * about. Each test passes its whole sequence in one Feed call, because the result for one event
 * depends on those before it: which buttons, modifiers and fingers are already down. Expected
 * positions are in drawable pixels with y counted up from the bottom.
 */
#include "platform/app/input_translator.h"

#include <gtest/gtest.h>

namespace {

using engine::TouchPhase;

// SDL_Event is a union, so the type decides which member is filled: `motion` for a move, `button`
// for anything else. For a move the `button` argument is ignored. Passing SDL_TOUCH_MOUSEID as
// `which` marks the event as one SDL made up from a touch.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
        e.button.which = which;
    }
    return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1 with y down, unlike the window
// coordinates that Mouse takes.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// `mod` is the modifier state SDL reports along with the key, which need not agree with the key
// itself; a test below relies on setting the two apart.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

SDL_Event Text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    return e;
}

SDL_Event Wheel(float x, float y, int mouseX, int mouseY, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseX = x;
    e.wheel.preciseY = y;
    // The casts drop the fraction, so a turn of 1.5 has 1 here and 1.5 in preciseY. A test that
    // expects 1.5 therefore proves that the precise fields are read. The largest value used, 1e9,
    // still fits in a Sint32.
    e.wheel.x = static_cast<Sint32>(x);
    e.wheel.y = static_cast<Sint32>(y);
    e.wheel.mouseX = mouseX;
    e.wheel.mouseY = mouseY;
    e.wheel.direction = direction;
    return e;
}

class Input : public ::testing::Test {
protected:
    // Window size first, then drawable size: the scale is 2 on both axes, so a window point (x, y)
    // is expected at (2x, 1600 - 2y).
    Input() { input.SetSizes(450, 800, 900, 1600); } // a high-density window
    /// The touches the events make; what they make besides goes to `events`.
    std::vector<engine::TouchEvent> Feed(std::initializer_list<SDL_Event> sdl) {
        std::vector<engine::TouchEvent> out;
        // `out` is new for each call, but `events` keeps growing over the life of the fixture, so
        // a second Feed in one test would append to what the first one left.
        for (const SDL_Event& e : sdl) input.Translate(e, out, events);
        return out;
    }
    engine::InputTranslator input;
    std::vector<engine::InputEvent> events;
};

TEST_F(Input, TheLeftButtonIsFingerZeroInDrawablePixelsWithYUp) {
    const auto out = Feed({Mouse(SDL_MOUSEMOTION, 10, 20), Mouse(SDL_MOUSEBUTTONDOWN, 100, 700),
                           Mouse(SDL_MOUSEMOTION, 110, 690), Mouse(SDL_MOUSEBUTTONUP, 120, 680),
                           Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT)});
    // Five events make four touches, since the right button's press makes none. The ASSERT ends
    // the test here on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].phase, TouchPhase::Hover);
    // With no button held a move is a hover. (10, 20) doubles to (20, 40), and 1600 - 40 gives
    // 1560.
    EXPECT_EQ(out[0].position, glm::vec2(20, 1560));
    EXPECT_EQ(out[1].phase, TouchPhase::Down);
    EXPECT_EQ(out[1].position, glm::vec2(200, 200));
    EXPECT_EQ(out[2].phase, TouchPhase::Move);
    EXPECT_EQ(out[3].phase, TouchPhase::Up);
    EXPECT_EQ(out[3].position, glm::vec2(240, 240));
    for (const auto& e : out) EXPECT_EQ(e.finger, 0);
}

TEST_F(Input, TouchesTakeTheLowestFreeFingerAndTheirMadeUpMouseEventsAreDropped) {
    // Finger 71 takes 0 and 72 takes 1; lifting 71 frees 0, which 73 then gets although 72 is
    // still down. The made-up mouse press and the motion of unknown finger 99 yield nothing, so
    // six events leave four touches.
    const auto out = Feed({
        Finger(SDL_FINGERDOWN, 71, 0.5f, 0.25f),
        Mouse(SDL_MOUSEBUTTONDOWN, 225, 200, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
        Finger(SDL_FINGERDOWN, 72, 0.1f, 0.1f), Finger(SDL_FINGERUP, 71, 0.5f, 0.25f),
        Finger(SDL_FINGERDOWN, 73, 0.2f, 0.2f),   // takes 0 again
        Finger(SDL_FINGERMOTION, 99, 0.2f, 0.2f), // never went down
    });
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].finger, 0);
    // Half of 900 is 450; a quarter of the way down 1600 is 400, which is 1200 counted from the
    // bottom.
    EXPECT_EQ(out[0].position, glm::vec2(450, 1200));
    EXPECT_EQ(out[1].finger, 1);
    EXPECT_EQ(out[2].phase, TouchPhase::Up);
    EXPECT_EQ(out[2].finger, 0);
    EXPECT_EQ(out[3].phase, TouchPhase::Down);
    EXPECT_EQ(out[3].finger, 0);
}

TEST_F(Input, KeysAreTheEnginesOwnWithTheirModifiersOnceAppliedAndNoRepeats) {
    using engine::InputEvent;
    using engine::Key;
    using engine::KeyMods;
    const auto touches = Feed({
        KeyEvent(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL),
        KeyEvent(SDL_KEYDOWN, SDLK_z, KMOD_LCTRL),
        KeyEvent(SDL_KEYDOWN, SDLK_z, KMOD_LCTRL, 1), // SDL's repeat
        KeyEvent(SDL_KEYUP, SDLK_z, KMOD_LCTRL),
        // The other Ctrl while one is held, and the first let go: still one Ctrl, held.
        KeyEvent(SDL_KEYDOWN, SDLK_RCTRL, KMOD_CTRL),
        KeyEvent(SDL_KEYUP, SDLK_LCTRL, KMOD_RCTRL),
        KeyEvent(SDL_KEYUP, SDLK_RCTRL, KMOD_NONE),
        // A modifier's own bit follows the key, whatever SDL's state said as it came.
        KeyEvent(SDL_KEYDOWN, SDLK_RSHIFT, KMOD_NONE),
        KeyEvent(SDL_KEYDOWN, SDLK_KP_ENTER, KMOD_RSHIFT | KMOD_NUM),
        KeyEvent(SDL_KEYUP, SDLK_RSHIFT, KMOD_RSHIFT),
        KeyEvent(SDL_KEYDOWN, SDLK_CAPSLOCK), // no name in the engine
        KeyEvent(SDL_KEYDOWN, SDLK_F12, KMOD_LALT),
        KeyEvent(SDL_KEYDOWN, SDLK_BACKQUOTE),
        KeyEvent(SDL_KEYDOWN, SDLK_7),
    });
    EXPECT_TRUE(touches.empty());
    // Four of the fourteen events leave no trace: the repeat, the second Ctrl going down, the
    // first Ctrl going up while the other is held, and Caps Lock. Left and right variants share
    // one key, keypad Enter is plain Enter, and the Num Lock bit is not passed on.
    const std::vector<InputEvent> expected = {
        InputEvent::KeyDown(Key::Ctrl, KeyMods::Ctrl),
        InputEvent::KeyDown(Key::Z, KeyMods::Ctrl),
        InputEvent::KeyUp(Key::Z, KeyMods::Ctrl),
        InputEvent::KeyUp(Key::Ctrl, KeyMods::None),
        InputEvent::KeyDown(Key::Shift, KeyMods::Shift),
        InputEvent::KeyDown(Key::Enter, KeyMods::Shift),
        InputEvent::KeyUp(Key::Shift, KeyMods::None),
        InputEvent::KeyDown(Key::F12, KeyMods::Alt),
        InputEvent::KeyDown(Key::Grave),
        InputEvent::KeyDown(Key::Num7),
    };
    // Comparing the whole vectors checks the order too, and that nothing extra was emitted.
    EXPECT_EQ(events, expected);
}

TEST_F(Input, TextWheelAndButtonsComeBesideTheTouchesInTheSamePixels) {
    using engine::InputEvent;
    using engine::MouseButton;
    const auto touches = Feed({
        Text("1.5"),
        Text("\t"), // not typed text: a line could not hold it
        Wheel(0, 1.5f, 10, 20),
        Wheel(-2, -1, 10, 20, SDL_MOUSEWHEEL_FLIPPED), // the hand's way, not the page's
        Wheel(0, 1e9f, 10, 20),                        // clamped to what a line may turn
        Mouse(SDL_MOUSEBUTTONDOWN, 100, 700, SDL_BUTTON_RIGHT),
        Mouse(SDL_MOUSEBUTTONDOWN, 100, 700, SDL_BUTTON_RIGHT), // already down
        Mouse(SDL_MOUSEMOTION, 110, 690),
        Mouse(SDL_MOUSEBUTTONUP, 120, 680, SDL_BUTTON_RIGHT),
        Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_X1),
        Mouse(SDL_MOUSEBUTTONDOWN, 1, 2, SDL_BUTTON_MIDDLE),
        Mouse(SDL_MOUSEBUTTONDOWN, 50, 400),
        Mouse(SDL_MOUSEBUTTONUP, 50, 400, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
        Mouse(SDL_MOUSEBUTTONUP, 50, 400),
    });
    // The touch layer sees what it saw before: the hover and the left button as finger 0.
    ASSERT_EQ(touches.size(), 3u);
    // This hover comes from the move made while the right button was down: only a held left button
    // turns a move into TouchPhase::Move.
    EXPECT_EQ(touches[0].phase, TouchPhase::Hover);
    EXPECT_EQ(touches[1].phase, TouchPhase::Down);
    EXPECT_EQ(touches[2].phase, TouchPhase::Up);
    // The tab, the repeated right press, the X1 button and the touch-made release are missing
    // here. Had that release been let through, the left button would have gone up before its real
    // release.
    const std::vector<InputEvent> expected = {
        InputEvent::Typed("1.5"),
        InputEvent::Wheel({0, 1.5f}, {20, 1560}),
        InputEvent::Wheel({2, 1}, {20, 1560}),
        InputEvent::Wheel({0, static_cast<float>(engine::MAX_WHEEL_NOTCHES)}, {20, 1560}),
        InputEvent::ButtonDown(MouseButton::Right, {200, 200}),
        InputEvent::MouseMove({220, 220}),
        InputEvent::ButtonUp(MouseButton::Right, {240, 240}),
        InputEvent::ButtonDown(MouseButton::Middle, {2, 1596}),
        InputEvent::ButtonDown(MouseButton::Left, {100, 800}),
        InputEvent::ButtonUp(MouseButton::Left, {100, 800}),
    };
    EXPECT_EQ(events, expected);
}

} // namespace
