// TickManager dispatching 10,000 tickables against two loops of the same virtual call doing the
// same work: a bare loop over 10,000 plain tickables stored side by side (the floor: no
// components, no manager), and a plain loop over the manager's own components through a
// contiguous array of pointers. BM_DispatchAgainstPlainLoop times the three in the same run,
// taking turns at going first so that none gets the caches another warmed, and reports the
// ratios.

#include "core/tick_manager/tick_manager.h"
#include "core/tick_manager/tickable_behaviour.h"
#include "platform/log/log.h"
#include "platform/time/time.h"
#include "platform/world/world.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

using Orvel::Core::Runtime::TickManager::ITickable;
using Orvel::Core::Runtime::TickManager::TickableBehaviour;
using Orvel::Core::Runtime::TickManager::TickManager;
using Clock = std::chrono::steady_clock;

constexpr int TICKABLES = 10000;

class Spinner final : public TickableBehaviour {
    SNAPFIT_OBJECT(Spinner)
public:
    float angle = 0;
    int group = 1;
    void OnTickableUpdated(float dt) override { angle += dt * 90.0f; }
    int GetId() override { return group; }
};

// The bare tickable: the same work as Spinner's, in an object of its own kind laid out with the
// others in one array.
class BareSpinner final : public ITickable {
public:
    float angle = 0;
    int GetId() override { return 0; }
    void OnTickableUpdated(float dt) override { angle += dt * 90.0f; }
    void SetListIndex(int /*index*/) override {}
};

struct Scene {
    /// `shuffled`: the components are registered in a random order rather than the order they
    /// were made in, as in a game where objects come and go, so the walk jumps about memory.
    /// `groups`: the components are filed under that many group ids, round the groups in turn.
    explicit Scene(bool shuffled = false, int groups = 1) {
        engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
        world = std::make_unique<engine::World>();
        manager = engine::GameObject::Create("ticks")->AddComponent<TickManager>();
        std::vector<Spinner*> made;
        for (int i = 0; i < TICKABLES; ++i)
            made.push_back(engine::GameObject::Create("spinner")->AddComponent<Spinner>());
        if (shuffled) {
            std::mt19937 random(20);
            std::shuffle(made.begin(), made.end(), random);
        }
        if (shuffled || groups > 1) {
            for (Spinner* s : made) s->SetEnabled(false);
            for (size_t i = 0; i < made.size(); ++i) {
                made[i]->group = 1 + static_cast<int>(i) % groups;
                made[i]->SetEnabled(true);
            }
        }
        // The dispatch's order: group by group, each in the order it was filled.
        for (int g = 1; g <= groups; ++g)
            for (Spinner* s : made)
                if (s->group == g) plain.push_back(s);
        bareStore.resize(TICKABLES);
        for (BareSpinner& b : bareStore) bare.push_back(&b);
        world->Step(1.0f / 60.0f); // A frame time for the dispatch to hand out.
    }
    void Dispatch() { manager->Update(); }
    void PlainLoop() {
        const float dt = engine::Time::DeltaTime();
        for (ITickable* t : plain) t->OnTickableUpdated(dt);
    }
    void BareLoop() {
        const float dt = engine::Time::DeltaTime();
        for (ITickable* t : bare) t->OnTickableUpdated(dt);
    }
    std::unique_ptr<engine::World> world;
    TickManager* manager = nullptr;
    std::vector<ITickable*> plain;
    std::vector<BareSpinner> bareStore;
    // Through the interface, as the manager calls: the compiler cannot see the type.
    std::vector<ITickable*> bare;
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

void BM_BareContiguousLoop(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.BareLoop();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * TICKABLES);
}
BENCHMARK(BM_BareContiguousLoop);

void BM_DispatchAgainstPlainLoop(benchmark::State& state) {
    Scene scene(state.range(0) != 0, static_cast<int>(state.range(1)));
    Clock::duration times[3]{};
    int first = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const int which = (first + k) % 3;
            const auto t0 = Clock::now();
            if (which == 0)
                scene.Dispatch();
            else if (which == 1)
                scene.PlainLoop();
            else
                scene.BareLoop();
            benchmark::ClobberMemory();
            times[which] += Clock::now() - t0;
        }
        first = (first + 1) % 3;
    }
    const double n = static_cast<double>(state.iterations()) * TICKABLES;
    const auto ns = [n](Clock::duration d) {
        return std::chrono::duration<double, std::nano>(d).count() / n;
    };
    state.counters["dispatch_ns_per_tick"] = ns(times[0]);
    state.counters["plain_ns_per_tick"] = ns(times[1]);
    state.counters["bare_ns_per_tick"] = ns(times[2]);
    // Against the bare loop: what the components and the manager cost together.
    state.counters["ratio"] = ns(times[0]) / ns(times[2]);
    // Against the same components called from a flat array: what the manager itself costs.
    state.counters["ratio_same_components"] = ns(times[0]) / ns(times[1]);
}
BENCHMARK(BM_DispatchAgainstPlainLoop)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 100})
    ->ArgNames({"shuffled", "groups"})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
