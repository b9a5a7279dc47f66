// Query cost against a small scene of 32 mixed colliders, plus a long run of
// the brute-force cross-check over random single-shape casts.
//
// The argument of the query benchmarks is the half size of the cube the scene
// is scattered in: 10 spreads the colliders out (most are culled by bounds),
// 4 packs them so that most casts run several exact tests.

#include "platform/physics/geometry.h"
#include "platform/physics/sweep_check.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace engine::physics;
using sweep_check::Random;

constexpr std::size_t COLLIDER_COUNT = 32;
constexpr std::size_t QUERY_COUNT = 1024;
constexpr float CAST_DISTANCE = 10.0f;

float sceneHalfSize(const benchmark::State& state) { return static_cast<float>(state.range(0)); }

std::vector<Collider> makeScene(float halfSize) {
    Random rng(2024);
    std::vector<Collider> scene;
    for (std::size_t i = 0; i < COLLIDER_COUNT; ++i) {
        const glm::vec3 centre = rng.inBox(halfSize);
        const auto layer = static_cast<std::uint32_t>(rng.below(4));
        if (i % 2 == 0) {
            const glm::vec3 half(rng.range(0.25f, 1.5f), rng.range(0.25f, 1.5f), rng.range(0.25f, 1.5f));
            scene.push_back(Collider::MakeBox({centre, rng.rotation(), half}, layer));
        } else {
            scene.push_back(Collider::MakeSphere({centre, rng.range(0.25f, 1.5f)}, layer));
        }
    }
    return scene;
}

struct Queries {
    std::vector<glm::vec3> from;
    std::vector<glm::vec3> to;
    std::vector<Obb> boxes;
    std::vector<Sphere> spheres;
    std::vector<glm::vec3> directions;
};

Queries makeQueries(float halfSize) {
    Random rng(99);
    Queries out;
    for (std::size_t i = 0; i < QUERY_COUNT; ++i) {
        out.from.push_back(rng.inBox(halfSize));
        out.to.push_back(out.from.back() + rng.onSphere() * CAST_DISTANCE);
        const glm::vec3 half(rng.range(0.2f, 1.0f), rng.range(0.2f, 1.0f), rng.range(0.2f, 1.0f));
        out.boxes.push_back({rng.inBox(halfSize), rng.rotation(), half});
        out.spheres.push_back({rng.inBox(halfSize), rng.range(0.2f, 1.0f)});
        out.directions.push_back(rng.onSphere());
    }
    return out;
}

void BM_LineCast(benchmark::State& state) {
    const std::vector<Collider> scene = makeScene(sceneHalfSize(state));
    const Queries q = makeQueries(sceneHalfSize(state));
    std::size_t i = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const auto hit = LineCast(scene, q.from[i], q.to[i]);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
        i = (i + 1) % QUERY_COUNT;
    }
    state.counters["hitRate"] =
        benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}

void BM_BoxCast(benchmark::State& state) {
    const std::vector<Collider> scene = makeScene(sceneHalfSize(state));
    const Queries q = makeQueries(sceneHalfSize(state));
    std::size_t i = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const auto hit = BoxCast(scene, q.boxes[i], q.directions[i], CAST_DISTANCE);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
        i = (i + 1) % QUERY_COUNT;
    }
    state.counters["hitRate"] =
        benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}

void BM_BoxCastAll(benchmark::State& state) {
    const std::vector<Collider> scene = makeScene(sceneHalfSize(state));
    const Queries q = makeQueries(sceneHalfSize(state));
    std::vector<Hit> hits;
    hits.reserve(COLLIDER_COUNT);
    std::size_t i = 0;
    std::int64_t total = 0;
    for (auto _ : state) {
        total +=
            static_cast<std::int64_t>(BoxCastAll(scene, q.boxes[i], q.directions[i], CAST_DISTANCE, hits));
        benchmark::DoNotOptimize(hits.data());
        i = (i + 1) % QUERY_COUNT;
    }
    state.counters["hitsPerQuery"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}

void BM_SphereCast(benchmark::State& state) {
    const std::vector<Collider> scene = makeScene(sceneHalfSize(state));
    const Queries q = makeQueries(sceneHalfSize(state));
    std::size_t i = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const auto hit = SphereCast(scene, q.spheres[i], q.directions[i], CAST_DISTANCE);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
        i = (i + 1) % QUERY_COUNT;
    }
    state.counters["hitRate"] =
        benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}

void BM_OverlapBox(benchmark::State& state) {
    const std::vector<Collider> scene = makeScene(sceneHalfSize(state));
    const Queries q = makeQueries(sceneHalfSize(state));
    std::size_t i = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const bool hit = OverlapBox(scene, q.boxes[i]);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
        i = (i + 1) % QUERY_COUNT;
    }
    state.counters["hitRate"] =
        benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}

// Every analytic single-shape cast (box, sphere and segment against box and
// sphere) checked against the stepped overlap search.
void BM_DifferentialCheck(benchmark::State& state) {
    const auto count = static_cast<std::int64_t>(state.range(0));
    std::int64_t agree = 0;
    std::int64_t marginal = 0;
    std::int64_t disagree = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        Random rng(7);
        for (std::int64_t n = 0; n < count; ++n) {
            const sweep_check::Case c = sweep_check::randomCase(rng);
            const sweep_check::Outcome o =
                sweep_check::check(c.moving, c.direction, c.maxDistance, c.target, 64, 1e-4f, 1e-5f);
            hits += o.cast ? 1 : 0;
            switch (o.verdict) {
            case sweep_check::Verdict::Agree:
                ++agree;
                break;
            case sweep_check::Verdict::Marginal:
                ++marginal;
                break;
            case sweep_check::Verdict::Disagree:
                ++disagree;
                break;
            }
        }
    }
    state.counters["queries"] = static_cast<double>(count);
    state.counters["agree"] = static_cast<double>(agree);
    state.counters["marginal"] = static_cast<double>(marginal);
    state.counters["disagree"] = static_cast<double>(disagree);
    state.counters["hits"] = static_cast<double>(hits);
}

BENCHMARK(BM_LineCast)->Arg(10)->Arg(4)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BoxCast)->Arg(10)->Arg(4)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BoxCastAll)->Arg(10)->Arg(4)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SphereCast)->Arg(10)->Arg(4)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OverlapBox)->Arg(10)->Arg(4)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DifferentialCheck)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
