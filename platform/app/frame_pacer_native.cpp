#include "platform/app/frame_pacer.h"

#include <SDL.h>

#include <algorithm>

namespace engine {
namespace {

double Seconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

/// A frame this close to due runs: SDL sleeps in whole milliseconds.
constexpr double EARLY_SECONDS = 0.001;

} // namespace

FramePacer::FramePacer(double frameSeconds) : schedule_(frameSeconds) { (void)schedule_.Due(Seconds(), 1); }

void FramePacer::Wait() {
    for (;;) {
        const double now = Seconds();
        if (schedule_.Due(now, 1, EARLY_SECONDS) > 0) return;
        // At least a millisecond, so a wait just short of due sleeps instead of spinning.
        SDL_Delay(std::max<Uint32>(1, static_cast<Uint32>(schedule_.Until(now) * 1000.0)));
    }
}

} // namespace engine
