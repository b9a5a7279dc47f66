// The particle step of a stream like the fire truck's water: a jet of streaks at 150 a second
// whose every particle, where it dies, emits a splash drop and a puff of mist into two other
// systems, carried by a moving emitter. The cost of a steady frame, and whether it allocates.
#include "counting_allocator.h"

#include "platform/fx/particle_system.h"
#include "platform/log/log.h"
#include "platform/object/game_object.h"
#include "platform/world/world.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

constexpr float FRAME = 1.0f / 60.0f;

engine::ParticleSystem* MakeSystem(engine::GameObject* parent, const char* name) {
    engine::GameObject* go = engine::GameObject::Create(name, parent ? parent->GetTransform() : nullptr);
    go->SetActive(false);
    auto* s = go->AddComponent<engine::ParticleSystem>();
    s->playOnAwake = false;
    s->rateOverTime = 0;
    s->simulationSpace = engine::ParticleSpace::Local;
    s->renderMode = engine::ParticleRenderMode::Stretched;
    s->speedScale = 0.05f;
    return s;
}

void BM_WaterStreamStep(benchmark::State& state) {
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    auto world = std::make_unique<engine::World>();
    engine::ParticleSystem* jet = MakeSystem(nullptr, "Jet");
    engine::ParticleSystem* splash = MakeSystem(jet->GetGameObject(), "Splash");
    engine::ParticleSystem* mist = MakeSystem(jet->GetGameObject(), "Mist");
    jet->looping = true;
    jet->rateOverTime = 150;
    jet->startLifetime = 0.4f;
    jet->startSpeed = 4.3f;
    jet->gravityModifier = 3.7f;
    jet->coneAngle = 2;
    jet->onDeath = {{splash, 1}, {mist, 1}};
    for (engine::ParticleSystem* s : {splash, mist}) {
        s->startLifetime = 0.4f;
        s->startSpeed = 2;
        s->coneAngle = 40;
    }
    for (engine::ParticleSystem* s : {jet, splash, mist}) s->GetGameObject()->SetActive(true);
    jet->Play(false);
    int step = 0;
    auto frame = [&] {
        jet->GetTransform()->SetPosition({std::sin(static_cast<float>(step++) * 0.05f), 0, 0});
        world->Step(FRAME);
    };
    for (int i = 0; i < 120; ++i) frame(); // the lists grow to their steady size
    bench::AllocationScope allocations;
    int64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations.Count()) / static_cast<double>(frames));
    state.counters["particles"] =
        static_cast<double>(jet->ParticleCount() + splash->ParticleCount() + mist->ParticleCount());
}
BENCHMARK(BM_WaterStreamStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
