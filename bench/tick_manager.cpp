// TickManager dispatching 10,000 tickables against a plain loop of virtual calls over a
// contiguous array of the same objects. BM_DispatchAgainstPlainLoop times both in the same
// run and reports their ratio.

#include "core/tick_manager/tick_manager.h"
#include "core/tick_manager/tickable_behaviour.h"
#include "platform/log/log.h"
#include "platform/time/time.h"
#include "platform/world/world.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using Orvel::Core::Runtime::TickManager::ITickable;
using Orvel::Core::Runtime::TickManager::TickableBehaviour;
using Orvel::Core::Runtime::TickManager::TickManager;
using Clock = std::chrono::steady_clock;

constexpr int TICKABLES = 10000;

// A small body keeps the measured cost mostly in the call itself. The write to a member gives each
// call an effect; a dt of 1/60 adds 1.5 to the angle.
class Spinner final : public TickableBehaviour {
    SNAPFIT_OBJECT(Spinner)
public:
    float angle = 0;
    void OnTickableUpdated(float dt) override { angle += dt * 90.0f; }
};

// Shared setup for the three benchmarks, each building its own. The world is the only owning
// member; the manager and the list hold raw pointers, usable only while the scene lives.
struct Scene {
    Scene() {
        engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
        world = std::make_unique<engine::World>();
        manager = engine::GameObject::Create("ticks")->AddComponent<TickManager>();
        for (int i = 0; i < TICKABLES; ++i)
            plain.push_back(engine::GameObject::Create("spinner")->AddComponent<Spinner>());
        world->Step(1.0f / 60.0f); // A frame time for the dispatch to hand out.
    }
    // Calls the manager directly instead of stepping the world, so the rest of a frame stays out
    // of the timing.
    void Dispatch() { manager->Update(); }
    void PlainLoop() {
        const float dt = engine::Time::DeltaTime();
        // Calling through the interface pointer keeps the call virtual even though Spinner is
        // final.
        for (ITickable* t : plain) t->OnTickableUpdated(dt);
    }
    std::unique_ptr<engine::World> world;
    TickManager* manager = nullptr;
    std::vector<ITickable*> plain;
};

void BM_TickManagerDispatch(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.Dispatch();
        // Makes the compiler treat the angles as observed, so it can't drop or merge their writes
        // across iterations.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * TICKABLES);
}
BENCHMARK(BM_TickManagerDispatch);

void BM_PlainVirtualLoop(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.PlainLoop();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * TICKABLES);
}
BENCHMARK(BM_PlainVirtualLoop);

void BM_DispatchAgainstPlainLoop(benchmark::State& state) {
    Scene scene;
    Clock::duration dispatch{}, plain{};
    for (auto _ : state) {
        // Three clock reads split each iteration: t1 ends the dispatch and starts the plain loop.
        // Alternating the two exposes both to similar machine conditions.
        const auto t0 = Clock::now();
        scene.Dispatch();
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        scene.PlainLoop();
        benchmark::ClobberMemory();
        // Read before the other sum is updated, so that bookkeeping isn't charged to the plain
        // loop.
        plain += Clock::now() - t1;
        dispatch += t1 - t0;
    }
    // Total ticks per side: 100 iterations give 1,000,000, so 5 ms of dispatch would report 5 ns
    // per tick.
    const double n = static_cast<double>(state.iterations()) * TICKABLES;
    state.counters["dispatch_ns_per_tick"] = std::chrono::duration<double, std::nano>(dispatch).count() / n;
    state.counters["plain_ns_per_tick"] = std::chrono::duration<double, std::nano>(plain).count() / n;
    // Above 1 means the dispatch is slower; 2 means twice the plain loop's time.
    state.counters["ratio"] =
        std::chrono::duration<double>(dispatch).count() / std::chrono::duration<double>(plain).count();
}
BENCHMARK(BM_DispatchAgainstPlainLoop);

} // namespace

BENCHMARK_MAIN();
