// What the debug view costs a headless frame of the real main scene while a piece is dragged:
// off (argument 0) against on (1), where every frame runs the gizmo pass (each sensor's query,
// each collider's wire shape) and builds the panel with the immediate-mode GUI.
#include "platform/debug/debug_view.h"
#include "game/ui/ui_main_manager.h"
#include "platform/assets/asset_store.h"
#include "platform/input/touch.h"
#include "platform/log/log.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/gizmos.h"
#include "platform/time/screen.h"
#include "platform/ui/gui.h"
#include "platform/ui/rect_transform.h"
#include "platform/world/world.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr float FRAME = 1.0f / 60.0f;

void BM_HeadlessFrameWithDebugView(benchmark::State& state) {
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    engine::Screen::Set(1080, 1920, 420);
    engine::AssetStore::Get().SetRoot(SNAPFIT_DEFAULT_ASSETS);
    engine::PlayerPrefs::Open("");
    auto world = std::make_unique<engine::World>();
    if (!world->LoadScene("scenes/main.json")) {
        state.SkipWithError("the main scene does not load");
        return;
    }
    for (int i = 0; i < 60; ++i) world->Step(FRAME);
    auto panels = UIMainManager::Instance()->bottomPannel->sss->Panels();
    if (panels.empty()) {
        state.SkipWithError("the strip has no cards");
        return;
    }
    const auto c = panels.front()->GetComponent<engine::RectTransform>()->GetWorldCorners();
    const glm::vec2 from((c[0] + c[2]) / 2.0f);
    engine::Touch::Get().Down(0, from);
    engine::DebugView::Of(*world).SetOn(state.range(0) != 0);
    int step = 0;
    const auto frame = [&] {
        const float a = static_cast<float>(step++) * 0.1f;
        engine::Touch::Get().Move(0, from + glm::vec2(std::cos(a), std::sin(a)) * 200.0f + glm::vec2(0, 500));
        world->Step(FRAME);
    };
    for (int i = 0; i < 120; ++i) frame();
    for (auto _ : state) frame();
    state.counters["gizmo_shapes"] = static_cast<double>(engine::Gizmos::Shapes().size());
    state.counters["gui_quads"] = static_cast<double>(engine::Gui::Quads().size());
    world.reset();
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
