// What the debug view costs a headless frame of the real main scene while a piece is dragged:
// off (argument 0) against on (1), where every frame runs the gizmo pass (each sensor's query,
// each collider's wire shape) and builds the panel with the immediate-mode GUI.
#include "dragging_scene.h"

#include "platform/debug/debug_view.h"
#include "platform/render/gizmos.h"
#include "platform/ui/gui.h"

#include <benchmark/benchmark.h>

namespace {

void BM_HeadlessFrameWithDebugView(benchmark::State& state) {
    bench::DraggingScene scene;
    if (!scene.ready) {
        state.SkipWithError("the main scene did not reach a drag");
        return;
    }
    engine::DebugView::Of(*scene.world).SetOn(state.range(0) != 0);
    for (int i = 0; i < 120; ++i) scene.Frame();
    for (auto _ : state) scene.Frame();
    state.counters["gizmo_shapes"] = static_cast<double>(engine::Gizmos::Shapes().size());
    state.counters["gui_quads"] = static_cast<double>(engine::Gui::Quads().size());
    scene.world.reset();
    engine::Gizmos::Clear();
    engine::Gui::BeginFrame();
}
BENCHMARK(BM_HeadlessFrameWithDebugView)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
