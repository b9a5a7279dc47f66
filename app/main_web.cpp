// The browser's entry. The page (web/index.html) passes its URL query as the one argument, and
// the option table reads it (`?level=0&autoplay=1` is `--level 0 --autoplay 1`); the system's
// reduced-motion setting turns --reduce-motion on as well. A page must not
// block, so the run is stepped from the browser's frame callback instead of a loop, and main
// returns at once.
#include "app/run.h"
#include "platform/app/frame_schedule.h"
#include "platform/audio/audio.h"
#include "platform/time/reduced_motion.h"
#include "platform/time/time.h"

#include <emscripten/emscripten.h>

#include <memory>

namespace {

std::unique_ptr<snapfit::Run> run;

/// A frame this close to due runs now: the browser's callbacks come at the display's refresh
/// with some jitter, and a 60 Hz display should get one frame per callback, not none then two.
constexpr double EARLY_SECONDS = snapfit::Run::FRAME_TIME / 4;
/// Frames one callback may run to catch up (a 30 Hz display runs two).
constexpr int MAX_FRAMES_PER_CALLBACK = 4;
/// Behind by more than a stall (a hidden tab, a debugger), the run goes on from now with one
/// frame, as natively.
engine::FrameSchedule schedule(snapfit::Run::FRAME_TIME);

// Tells the page the run is over, with its exit status (web/index.html shows a failure).
// The body is JavaScript, which the formatter would break.
// clang-format off
EM_JS(void, snapfit_report_end, (int status), {
    if (Module.snapfitEnded) Module.snapfitEnded(status);
});

// Tells the page the run is under way: a page its user has already touched starts the sound.
EM_JS(void, snapfit_report_start, (), {
    if (Module.snapfitStarted) Module.snapfitStarted();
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
    const int due = schedule.Due(emscripten_get_now() / 1000.0, MAX_FRAMES_PER_CALLBACK, EARLY_SECONDS);
    for (int i = 0; i < due; ++i) {
        if (!run->Step()) {
            End();
            return;
        }
    }
}

} // namespace

/// The page's way to end the run in order, as SIGTERM does natively: the frame callback
/// finishes it (saving the level) before its next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void snapfit_quit() { snapfit::Run::RequestQuit(); }

/// The page's first touch, click or key: the one moment a browser lets a page start its sound.
extern "C" EMSCRIPTEN_KEEPALIVE void snapfit_start_sound() {
    if (run) run->StartSound();
}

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
    snapfit_report_start();
    return 0;
}
