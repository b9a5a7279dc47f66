// The browser's entry. The page (web/index.html) passes its URL query as the one argument, and
// the option table reads it (`?level=0&autoplay=1` is `--level 0 --autoplay 1`); the system's
// reduced-motion setting turns --reduce-motion on as well. A page must not
// block, so the run is stepped from the browser's frame callback instead of a loop, and main
// returns at once.
#include "app/run.h"
#include "platform/audio/audio.h"
#include "platform/time/reduced_motion.h"
#include "platform/time/time.h"

#include <emscripten/emscripten.h>

#include <memory>

namespace {

std::unique_ptr<snapfit::Run> run;
/// When the next frame is due, in the page's milliseconds (0 before the first).
double next = 0;

constexpr double FRAME_MS = 1000.0 * snapfit::Run::FRAME_TIME;
/// A frame this close to due runs now: the browser's callbacks come at the display's refresh
/// with some jitter, and a 60 Hz display should get one frame per callback, not none then two.
constexpr double EARLY_MS = FRAME_MS / 4;
/// Frames one callback may run to catch up (a 30 Hz display runs two).
constexpr int MAX_FRAMES_PER_CALLBACK = 4;
/// Behind by more than this (a stall, a debugger), the run goes on from now, as natively.
constexpr double STALL_MS = 250;

// Tells the page the run is over, with its exit status (web/index.html shows a failure).
// The body is JavaScript, which the formatter would break.
// clang-format off
EM_JS(void, snapfit_report_end, (int status), {
    if (Module.snapfitEnded) Module.snapfitEnded(status);
});
// clang-format on

void Report(int status) { snapfit_report_end(status); }

// The system's accessibility setting, as the page's media query reports it.
// clang-format off
EM_JS(int, snapfit_prefers_reduced_motion, (), {
    return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
});
// clang-format on

void End() {
    emscripten_cancel_main_loop();
    const int status = run->Finish();
    run.reset();
    Report(status);
}

/// The browser's frame callback: runs the frames that are due, so every frame stays 1/60 s of
/// game time whatever the display's refresh (a 120 Hz display gets a frame every other call).
void OnBrowserFrame() {
    const double now = emscripten_get_now();
    if (next == 0) next = now;
    for (int i = 0; i < MAX_FRAMES_PER_CALLBACK && now + EARLY_MS >= next; ++i) {
        if (!run->Step()) {
            End();
            return;
        }
        next += FRAME_MS;
    }
    if (now - next > STALL_MS) next = now;
}

} // namespace

/// The page's way to end the run in order, as SIGTERM does natively: the frame callback
/// finishes it (saving the level) before its next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void snapfit_quit() { snapfit::Run::RequestQuit(); }

/// What the page's tests read of the sound: the voices playing now, whether it is muted, and
/// how many samples that were not silence went out.
extern "C" EMSCRIPTEN_KEEPALIVE int snapfit_audio_voices() {
    return engine::Audio::Get().ActiveVoices(engine::Time::Now());
}
extern "C" EMSCRIPTEN_KEEPALIVE int snapfit_audio_muted() { return engine::Audio::Get().Muted() ? 1 : 0; }
extern "C" EMSCRIPTEN_KEEPALIVE double snapfit_audio_sounding() {
    return static_cast<double>(engine::Audio::Get().SoundingSamples());
}
/// And whether the run reduces its motion (the option, or the system's setting).
extern "C" EMSCRIPTEN_KEEPALIVE int snapfit_reduced_motion() { return engine::ReducedMotion::On() ? 1 : 0; }

int main(int argc, char** argv) {
    snapfit::Options options;
    if (!snapfit::TakeOptions(snapfit::ParseQuery(argc > 1 ? argv[1] : ""), options)) {
        Report(2);
        return 2;
    }
    // A player who asked the system for less motion gets it without a query (`?reduce-motion=0`
    // cannot turn it off: the system's wish is the player's).
    options.reduceMotion = options.reduceMotion || snapfit_prefers_reduced_motion() != 0;
    run = std::make_unique<snapfit::Run>(options);
    if (!run->Start()) {
        const int status = run->Finish();
        run.reset();
        Report(status);
        return status;
    }
    // 0: the browser's own frame rate (requestAnimationFrame); main returns, the page runs on.
    emscripten_set_main_loop(OnBrowserFrame, 0, 0);
    return 0;
}
