#include "platform/app/input_translator.h"

#include <gtest/gtest.h>

namespace {

using engine::TouchPhase;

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

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

class Input : public ::testing::Test {
protected:
    Input() { input.SetSizes(450, 800, 900, 1600); } // a high-density window
    /// The touches the events make; what they make besides goes to `events`.
    std::vector<engine::TouchEvent> Feed(std::initializer_list<SDL_Event> sdl) {
        std::vector<engine::TouchEvent> out;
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
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].phase, TouchPhase::Hover);
    EXPECT_EQ(out[0].position, glm::vec2(20, 1560));
    EXPECT_EQ(out[1].phase, TouchPhase::Down);
    EXPECT_EQ(out[1].position, glm::vec2(200, 200));
    EXPECT_EQ(out[2].phase, TouchPhase::Move);
    EXPECT_EQ(out[3].phase, TouchPhase::Up);
    EXPECT_EQ(out[3].position, glm::vec2(240, 240));
    for (const auto& e : out) EXPECT_EQ(e.finger, 0);
}

TEST_F(Input, TouchesTakeTheLowestFreeFingerAndTheirMadeUpMouseEventsAreDropped) {
    const auto out = Feed({
        Finger(SDL_FINGERDOWN, 71, 0.5f, 0.25f),
        Mouse(SDL_MOUSEBUTTONDOWN, 225, 200, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
        Finger(SDL_FINGERDOWN, 72, 0.1f, 0.1f), Finger(SDL_FINGERUP, 71, 0.5f, 0.25f),
        Finger(SDL_FINGERDOWN, 73, 0.2f, 0.2f),   // takes 0 again
        Finger(SDL_FINGERMOTION, 99, 0.2f, 0.2f), // never went down
    });
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].finger, 0);
    EXPECT_EQ(out[0].position, glm::vec2(450, 1200));
    EXPECT_EQ(out[1].finger, 1);
    EXPECT_EQ(out[2].phase, TouchPhase::Up);
    EXPECT_EQ(out[2].finger, 0);
    EXPECT_EQ(out[3].phase, TouchPhase::Down);
    EXPECT_EQ(out[3].finger, 0);
}

} // namespace
