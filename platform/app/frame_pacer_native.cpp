/*
 * Paces frames against a running deadline in performance-counter ticks and sleeps for what is left
 * of the current frame.
 */
#include "platform/app/frame_pacer.h"

#include <SDL.h>

namespace engine {

FramePacer::FramePacer(double frameSeconds)
    : frameSeconds_(frameSeconds), next_(SDL_GetPerformanceCounter()) {}

void FramePacer::Wait() {
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    next_ += static_cast<Uint64>(frameSeconds_ * frequency);
    const Uint64 now = SDL_GetPerformanceCounter();
    if (now >= next_) {
        // Up to a quarter second late the deadline stands, so shorter frames make up the delay;
        // beyond that it restarts from now.
        if (static_cast<double>(now - next_) > 0.25 * frequency) next_ = now;
        return;
    }
    SDL_Delay(static_cast<Uint32>(static_cast<double>(next_ - now) * 1000.0 / frequency));
}

} // namespace engine
