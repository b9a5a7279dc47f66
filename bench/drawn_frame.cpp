// One drawn frame of the real main scene at 1080 x 1920 while a piece is dragged, in an
// offscreen window (SDL's offscreen driver unless SDL_VIDEODRIVER names another): the cost of
// the frame with its drawing finished, and its heap allocations once the first frames have
// built what the renderer keeps (meshes, textures, batches). The same frame headless
// allocates nothing (headless_frame.cpp), so what this counts is the drawing's.
#include "counting_allocator.h"
#include "dragging_scene.h"

#include "platform/app/window.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

void BM_DrawnFrameWhileDragging(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    engine::Window window;
    std::string error;
    if (!window.Open("bench", 1080, 1920, error)) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    bench::DraggingScene scene(1, window.DrawableWidth(), window.DrawableHeight());
    if (!scene.ready) {
        state.SkipWithError("the main scene did not reach a drag");
        return;
    }
    engine::World& world = *scene.world;
    engine::Renderer renderer(world, {SNAPFIT_SYSTEM_FONTS});
    world.AddSystem(&renderer);
    for (int i = 0; i < 120; ++i) { // warm up: every shape drawn once, the lists grown
        scene.Frame();
        renderer.Finish();
    }
    int64_t frames = 0, allocations = 0;
    for (auto _ : state) {
        bench::AllocationScope counted;
        scene.Frame();
        allocations += counted.Count();
        renderer.Finish();
        ++frames;
    }
    world.RemoveSystem(&renderer);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames));
}
BENCHMARK(BM_DrawnFrameWhileDragging)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
