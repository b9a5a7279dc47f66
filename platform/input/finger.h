#pragma once

#include <glm/vec2.hpp>

namespace engine {

/// One finger on the screen, as the touch layer reports it to its notifications. Positions are
/// screen pixels, origin at the bottom-left, y up. The mouse is finger 0 while its button is
/// held; touches are numbered from 0 by the platform in the order they start.
struct Finger {
    static constexpr const char* TYPE_NAME = "Finger";

    int index = 0;
    glm::vec2 screenPosition{0.0f};
    /// Where it was at the previous frame (at its start position in its first frame).
    glm::vec2 lastScreenPosition{0.0f};
    glm::vec2 startScreenPosition{0.0f};
    /// Seconds of game time since it went down; 0 in its first frame.
    float age = 0;
    /// It went down this frame.
    bool down = false;
    /// It comes up this frame: this frame's update is its last.
    bool up = false;
    /// It went down over a UI graphic that receives presses.
    bool startedOverGui = false;

    glm::vec2 ScreenDelta() const { return screenPosition - lastScreenPosition; }
};

} // namespace engine
