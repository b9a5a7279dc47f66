// A pool's take-out and return of a 10-object template against instantiating and
// destroying the same template, and the heap allocations of a warm take-out and return.
//
// The template is a root with an IFastPoolItem receiver and nine children, each object with
// a small component; none of them has Update, so no frame needs to run between
// operations. BM_PoolAgainstInstantiate times both in the same run and reports the speed-up.

#include "bench/counting_allocator.h"

#include "core/pool/fast_pool.h"
#include "core/pool/ifast_pool_item.h"
#include "platform/assets/asset_store.h"
#include "platform/log/log.h"
#include "platform/object/reflect.h"
#include "platform/world/world.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using Orvel::Core::Runtime::Pool::FastPool;
using Orvel::Core::Runtime::Pool::IFastPoolItem;
using Orvel::Core::Runtime::Pool::PoolItemNotificationType;
using Clock = std::chrono::steady_clock;

class BenchEmber final : public engine::Component, public IFastPoolItem {
    SNAPFIT_OBJECT(BenchEmber)
public:
    int reuses = 0;
    void OnFastDestroy() override {}
    void OnFastInstantiate() override { ++reuses; }
};

class BenchGlow final : public engine::Component {
    SNAPFIT_OBJECT(BenchGlow)
public:
    float intensity = 1;
    int enables = 0;
    void OnEnable() override { ++enables; }
};

} // namespace

SNAPFIT_REGISTER(BenchEmber, void) {}
SNAPFIT_REGISTER(BenchGlow, void) { t.Field("intensity", &BenchGlow::intensity); }

namespace {

/// A world with the 10-object template loaded from a temporary asset folder.
struct Scene {
    Scene() {
        engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
        folder = std::filesystem::temp_directory_path() / "snapfit-bench-fast-pool";
        std::filesystem::create_directories(folder / "resources");
        std::string objects = R"({ "id": "root", "name": "Fx", "components": [ { "type": "BenchEmber" },
            { "type": "BenchGlow" } ] })";
        for (int i = 0; i < 9; ++i)
            objects += R"(, { "name": "Part", "parent": "root", "position": [0, )" + std::to_string(i) +
                       R"(, 0], "components": [ { "type": "BenchGlow", "intensity": 0.5 } ] })";
        std::ofstream(folder / "resources" / "fx.json") << R"({ "objects": [ )" << objects << " ] }";
        engine::AssetStore::Get().SetRoot(folder.string());
        engine::AssetStore::Get().Clear();
        world = std::make_unique<engine::World>();
        prefab = engine::Resources::Load("fx");
    }
    ~Scene() {
        world.reset();
        engine::AssetStore::Get().Clear();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
    std::unique_ptr<engine::World> world;
    engine::GameObject* prefab = nullptr;
};

const glm::vec3 AT(1, 2, 3);
const glm::quat TURN(1, 0, 0, 0);

/// A pool with one warm object: taken out once and run through a frame, so its Start is done.
std::unique_ptr<FastPool> WarmPool(Scene& scene, engine::GameObject* holder) {
    auto pool = std::make_unique<FastPool>(scene.prefab, holder->GetTransform(), true, 1, 0);
    pool->NotificationType = PoolItemNotificationType::Interface;
    pool->FastDestroy(pool->FastInstantiate(AT, TURN, nullptr));
    engine::GameObject* first = pool->FastInstantiate(AT, TURN, nullptr);
    scene.world->Step(1.0f / 60.0f);
    pool->FastDestroy(first);
    return pool;
}

void PoolOnce(FastPool& pool) {
    engine::GameObject* obj = pool.FastInstantiate(AT, TURN, nullptr);
    benchmark::DoNotOptimize(obj);
    pool.FastDestroy(obj);
}

void InstantiateOnce(Scene& scene) {
    engine::GameObject* obj = scene.world->Instantiate(*scene.prefab, AT, TURN);
    benchmark::DoNotOptimize(obj);
    scene.world->DestroyImmediate(obj);
}

void BM_PoolTakeOutAndReturn(benchmark::State& state) {
    Scene scene;
    auto pool = WarmPool(scene, engine::GameObject::Create("pools"));
    const bench::AllocationScope allocations;
    for (auto _ : state) PoolOnce(*pool);
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(allocations.Count()) /
                                                         static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PoolTakeOutAndReturn);

void BM_InstantiateAndDestroy(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        InstantiateOnce(scene);
        // Starts of the clones queue until a frame runs; keep that queue from growing.
        state.PauseTiming();
        scene.world->Step(1.0f / 60.0f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstantiateAndDestroy);

/// Both, timed by hand in alternating batches of the same run. A frame runs (untimed) after
/// each instantiation, as in BM_InstantiateAndDestroy.
void BM_PoolAgainstInstantiate(benchmark::State& state) {
    Scene scene;
    auto pool = WarmPool(scene, engine::GameObject::Create("pools"));
    constexpr int BATCH = 64;
    Clock::duration poolTime{}, instantiateTime{};
    int64_t ops = 0, poolAllocations = 0;
    for (auto _ : state) {
        const bench::AllocationScope allocations;
        const auto start = Clock::now();
        for (int i = 0; i < BATCH; ++i) PoolOnce(*pool);
        poolTime += Clock::now() - start;
        poolAllocations += allocations.Count();
        for (int i = 0; i < BATCH; ++i) {
            const auto t = Clock::now();
            InstantiateOnce(scene);
            instantiateTime += Clock::now() - t;
            scene.world->Step(1.0f / 60.0f);
        }
        ops += BATCH;
    }
    const auto ns = [ops](Clock::duration d) {
        return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(ops);
    };
    state.counters["pool_ns"] = ns(poolTime);
    state.counters["instantiate_ns"] = ns(instantiateTime);
    state.counters["speedup"] = ns(instantiateTime) / ns(poolTime);
    state.counters["pool_allocs_per_op"] = static_cast<double>(poolAllocations) / static_cast<double>(ops);
}
BENCHMARK(BM_PoolAgainstInstantiate);

} // namespace

BENCHMARK_MAIN();
