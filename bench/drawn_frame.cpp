// One drawn frame of the real main scene at 1080 x 1920 while a piece is dragged, in an
// offscreen window (SDL's offscreen driver unless SDL_VIDEODRIVER names another): the cost of
// the frame with its drawing finished, and its heap allocations once the first frames have
// built what the renderer keeps (meshes, textures, batches). The same frame headless
// allocates nothing (headless_frame.cpp), so what this counts is the drawing's.
#include "counting_allocator.h"

#include "game/ui/ui_main_manager.h"
#include "platform/app/window.h"
#include "platform/assets/asset_store.h"
#include "platform/input/touch.h"
#include "platform/log/log.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/renderer.h"
#include "platform/time/screen.h"
#include "platform/ui/rect_transform.h"
#include "platform/world/world.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float FRAME = 1.0f / 60.0f;

void BM_DrawnFrameWhileDragging(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    engine::Window window;
    std::string error;
    if (!window.Open("bench", 1080, 1920, error)) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    engine::Screen::Set(window.DrawableWidth(), window.DrawableHeight(), 420);
    engine::AssetStore::Get().SetRoot(SNAPFIT_DEFAULT_ASSETS);
    engine::PlayerPrefs::Open("");
    auto world = std::make_unique<engine::World>();
    if (!world->LoadScene("scenes/main.json")) {
        state.SkipWithError("the main scene does not load");
        return;
    }
    engine::Renderer renderer(*world, {SNAPFIT_SYSTEM_FONTS});
    for (int i = 0; i < 60; ++i) world->Step(FRAME);
    auto panels = UIMainManager::Instance()->bottomPannel->sss->Panels();
    if (panels.empty()) {
        state.SkipWithError("the main scene did not reach a drag");
        return;
    }
    auto c = panels.front()->GetComponent<engine::RectTransform>()->GetWorldCorners();
    const glm::vec2 from((c[0] + c[2]) / 2.0f);
    engine::Touch::Get().Down(0, from);
    int step = 0;
    const auto frame = [&] {
        const float a = static_cast<float>(step++) * 0.1f;
        engine::Touch::Get().Move(0, from + glm::vec2(std::cos(a), std::sin(a)) * 200.0f + glm::vec2(0, 500));
        world->Step(FRAME);
    };
    world->AddSystem(&renderer);
    for (int i = 0; i < 120; ++i) { // warm up: every shape drawn once, the lists grown
        frame();
        renderer.Finish();
    }
    int64_t frames = 0, allocations = 0;
    for (auto _ : state) {
        bench::AllocationScope counted;
        frame();
        allocations += counted.Count();
        renderer.Finish();
        ++frames;
    }
    world->RemoveSystem(&renderer);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames));
}
BENCHMARK(BM_DrawnFrameWhileDragging)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
