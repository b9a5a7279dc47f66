/*
 * Converts SDL pointer events to touch events in two steps: Translate decides the phase and finger
 * from the event and the shared slots, then one of two helpers maps the position to drawable
 * pixels. SetSizes supplies the scale for both helpers, so it has to be called again when the
 * window changes size, before later events are translated.
 */
#include "platform/app/input_translator.h"

#include <algorithm>

namespace engine {

void InputTranslator::SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    // At least 1, because FromWindow divides by the window's size.
    windowWidth_ = std::max(1, windowWidth);
    windowHeight_ = std::max(1, windowHeight);
    drawableWidth_ = std::max(1, drawableWidth);
    drawableHeight_ = std::max(1, drawableHeight);
}

glm::vec2 InputTranslator::FromWindow(float x, float y) const {
    const float sx = static_cast<float>(drawableWidth_) / static_cast<float>(windowWidth_);
    const float sy = static_cast<float>(drawableHeight_) / static_cast<float>(windowHeight_);
    // SDL's y runs down, so it is scaled and then flipped: in an 800x600 window with a 1600x1200
    // drawable, (100, 150) becomes (200, 900).
    return {x * sx, static_cast<float>(drawableHeight_) - y * sy};
}

glm::vec2 InputTranslator::FromNormalised(float x, float y) const {
    return {x * static_cast<float>(drawableWidth_), (1.0f - y) * static_cast<float>(drawableHeight_)};
}

void InputTranslator::Translate(const SDL_Event& e, std::vector<TouchEvent>& out) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // Down and Up strictly alternate for the mouse: a repeated press, or a release whose press
        // was not seen, is dropped.
        if (down == slots_.MouseDown()) return;
        slots_.SetMouseDown(down);
        out.push_back({down ? TouchPhase::Down : TouchPhase::Up, 0,
                       FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
        return;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        out.push_back({slots_.MouseDown() ? TouchPhase::Move : TouchPhase::Hover, 0,
                       FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
        return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const int finger = slots_.ForTouch(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (finger < 0) return;
        const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Down
                                 : e.type == SDL_FINGERUP ? TouchPhase::Up
                                                          : TouchPhase::Move;
        // The index is already in `finger`, so the Up still carries it while the slot becomes free
        // for the next touch.
        if (phase == TouchPhase::Up) slots_.Release(e.tfinger.fingerId);
        out.push_back({phase, finger, FromNormalised(e.tfinger.x, e.tfinger.y)});
        return;
    }
    default:
        return;
    }
}

} // namespace engine
