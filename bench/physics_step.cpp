// The physics step (trigger contacts) with many trigger colliders on kinematic bodies, a few
// of them moving each frame. Density stays the same as the scene grows, so each collider
// touches about as many others in every size.
#include "counting_allocator.h"

#include "platform/log/log.h"
#include "platform/object/game_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "platform/world/world.h"
#include "testkit/engine/sweep_check.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int MOVING = 4;

void BM_PhysicsStep(benchmark::State& state) {
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    const auto count = static_cast<int>(state.range(0));
    const float half = 6.0f * std::cbrt(static_cast<float>(count) / 32.0f);
    auto world = std::make_unique<engine::World>();
    auto& physics = world->Service<engine::PhysicsWorld>();
    engine::physics::sweep_check::Random rng(5);
    std::vector<engine::Transform*> movers;
    for (int i = 0; i < count; ++i) {
        auto* go = engine::GameObject::Create("trigger");
        go->GetTransform()->SetPosition(rng.inBox(half));
        go->AddComponent<engine::Rigidbody>();
        if (i % 2 == 0) {
            auto* c = go->AddComponent<engine::BoxCollider>();
            c->size = glm::vec3(rng.range(0.5f, 2.0f), rng.range(0.5f, 2.0f), rng.range(0.5f, 2.0f));
            c->isTrigger = true;
        } else {
            auto* c = go->AddComponent<engine::SphereCollider>();
            c->radius = rng.range(0.25f, 1.0f);
            c->isTrigger = true;
        }
        if (i < MOVING) movers.push_back(go->GetTransform());
    }
    physics.OnPhysics();
    int frame = 0;
    auto step = [&] {
        ++frame;
        for (int m = 0; m < MOVING; ++m) {
            const float a = 0.05f * static_cast<float>(frame) + static_cast<float>(m);
            movers[static_cast<size_t>(m)]->SetPosition(glm::vec3(std::cos(a), std::sin(a), 0.0f) * half *
                                                        0.8f);
        }
        physics.OnPhysics();
    };
    for (int i = 0; i < 10; ++i) step(); // let lists reach their working size
    for (auto _ : state) step();
    // Counted apart from the timing loop, whose own bookkeeping allocates now and then.
    constexpr int COUNTED = 200;
    const bench::AllocationScope allocations;
    for (int i = 0; i < COUNTED; ++i) step();
    const auto allocated = static_cast<double>(allocations.Count());
    state.counters["allocsPerStep"] = allocated / COUNTED;
}
BENCHMARK(BM_PhysicsStep)
    ->Arg(32)
    ->Arg(512)
    ->Arg(4096)
    ->ArgName("triggers")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
