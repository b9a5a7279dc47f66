/*
 * Advances the frame clocks; Reset sets the frame to -1 so the first BeginFrame makes it 0.
 */
#include "platform/time/time.h"

namespace engine {

void Time::BeginFrame(float unscaledDelta) {
    ++frame_;
    deltaTime_ = unscaledDelta * timeScale_;
    unscaled_ += unscaledDelta;
    time_ += deltaTime_;
}

void Time::Reset() {
    deltaTime_ = 0;
    time_ = 0;
    unscaled_ = 0;
    timeScale_ = 1;
    frame_ = -1;
}

} // namespace engine
