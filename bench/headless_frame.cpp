// One headless frame of the real main scene while a piece is dragged: the cost of a frame,
// and whether a steady frame allocates. The same with the level's model copied side by side
// until the scene holds 4, 16 and 64 times its objects, to see what grows with the scene.
// `layouts_per_frame`: rectangles the UI laid out a frame (only what changed).
#include "counting_allocator.h"
#include "dragging_scene.h"

#include "platform/physics/physics_world.h"

#include <benchmark/benchmark.h>

namespace {

void BM_HeadlessFrameWhileDragging(benchmark::State& state) {
    bench::DraggingScene scene(static_cast<int>(state.range(0)));
    if (!scene.ready) {
        state.SkipWithError("the main scene did not reach a drag");
        return;
    }
    for (int i = 0; i < 120; ++i) scene.Frame(); // warm up: let the strip settle, lists grow
    bench::AllocationScope allocations;
    const uint64_t layouts = engine::RectTransform::LayoutCount();
    int64_t frames = 0;
    for (auto _ : state) {
        scene.Frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations.Count()) / static_cast<double>(frames));
    state.counters["layouts_per_frame"] = benchmark::Counter(
        static_cast<double>(engine::RectTransform::LayoutCount() - layouts) / static_cast<double>(frames));
    state.counters["objects"] = static_cast<double>(scene.world->Objects().size());
    state.counters["colliders"] = static_cast<double>(scene.world->Service<engine::PhysicsWorld>().Count());
}
BENCHMARK(BM_HeadlessFrameWhileDragging)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->ArgName("scale")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
