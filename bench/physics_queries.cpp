// Query cost through the collider components (`Physics::...` on a world of them) and through
// the core on prebuilt shapes, at 8 to 512 colliders, spread out and packed, with heap
// allocations per query; plus a long run of the brute-force cross-check over random
// single-shape casts.
//
// Scenes keep their density as they grow (the cube they fill grows with the cube root of the
// count), so a query of a fixed length meets about as many colliders in every size: any
// growth with the count is the cost of finding them. Spread scenes leave most colliders to
// the bounds test; packed ones make most casts run several exact tests. Each row's label says
// what the build's four-wide tests run on (SNAPFIT_SIMD): "SSE2", or "plain" when it is off.
#include "counting_allocator.h"

#include "platform/log/log.h"
#include "platform/object/game_object.h"
#include "platform/physics/aabb_tree.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/float4.h"
#include "platform/physics/geometry.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"
#include "platform/world/world.h"
#include "testkit/engine/sweep_check.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace engine::physics;
using sweep_check::Random;

// How many fixed queries of each kind makeQueries prepares. run cycles through them while timing
// and divides its allocation count by this number.
constexpr std::size_t QUERY_COUNT = 1024;
// Serves both as the length of the line segments in makeQueries and as the maximum distance of the
// box and sphere casts, so the rows of the different casts stay comparable.
constexpr float CAST_DISTANCE = 10.0f;

// What a benchmark row's two arguments come to: the number of colliders, and half the edge of the
// cube that both the collider centres and the query starts are drawn from.
struct Layout {
    std::size_t count;
    float halfSize;
};

// The cube's volume follows the count, with 32 colliders as the reference size. Spread out, 32
// colliders get a half size of 10 and 4 get 10 * cbrt(4/32) = 5, which is 0.004 colliders per unit
// of volume both times. Packed starts from 4 instead of 10, so it is 2.5 cubed, about 15.6 times,
// as dense.
Layout layoutOf(const benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const float base = state.range(1) != 0 ? 4.0f : 10.0f;
    return {count, base * std::cbrt(static_cast<float>(count) / 32.0f)};
}

// The seed is fixed, so equal layouts give equal scenes and the core, tree and component rows of
// one size query the same shapes. All values come from one generator in sequence: adding, removing
// or moving a draw changes the shapes after it, and timings no longer compare with earlier runs.
std::vector<Shape> makeScene(const Layout& layout) {
    Random rng(2024);
    std::vector<Shape> scene;
    for (std::size_t i = 0; i < layout.count; ++i) {
        const glm::vec3 centre = rng.inBox(layout.halfSize);
        const auto layer = static_cast<std::uint32_t>(rng.below(4));
        // Alternating by index gives exactly half boxes and half spheres, since the counts in
        // sizes are all even: 4 colliders are 2 boxes and 2 spheres.
        if (i % 2 == 0) {
            const glm::vec3 half(rng.range(0.25f, 1.5f), rng.range(0.25f, 1.5f), rng.range(0.25f, 1.5f));
            scene.push_back(Shape::MakeBox({centre, rng.rotation(), half}, layer));
        } else {
            scene.push_back(Shape::MakeSphere({centre, rng.range(0.25f, 1.5f)}, layer));
        }
    }
    return scene;
}

/// The same scene as collider components, one object each.
struct ComponentScene {
    explicit ComponentScene(const std::vector<Shape>& shapes) {
        // An empty sink keeps log output out of the timings and the report. It is set through a
        // static call and not put back, so it stays in place for the benchmarks that follow.
        engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
        // Made before the objects, because GameObject::Create below is not told which world to
        // use.
        world = std::make_unique<engine::World>();
        for (const Shape& s : shapes) {
            auto* go = engine::GameObject::Create("collider");
            go->layer = static_cast<int>(s.layer);
            // A shape that is not a box is taken for a sphere, which holds for what makeScene
            // produces. A third shape type would need its own branch here.
            if (s.Type() == ShapeType::Box) {
                go->GetTransform()->SetPosition(s.AsBox().centre);
                go->GetTransform()->SetRotation(s.AsBox().rotation);
                // The collider's size is the full edge length while the shape stores half of it: a
                // half extent of 0.25 becomes a size of 0.5.
                go->AddComponent<engine::BoxCollider>()->size = s.AsBox().halfExtents * 2.0f;
            } else {
                go->GetTransform()->SetPosition(s.AsSphere().centre);
                go->AddComponent<engine::SphereCollider>()->radius = s.AsSphere().radius;
            }
        }
    }
    std::unique_ptr<engine::World> world;
};

// Parallel lists, where one index picks one query. Line casts read from and to, box casts boxes
// and directions, sphere casts spheres and directions, and the overlap tests boxes alone.
struct Queries {
    std::vector<glm::vec3> from;
    std::vector<glm::vec3> to;
    std::vector<Obb> boxes;
    std::vector<Sphere> spheres;
    std::vector<glm::vec3> directions;
};

// Seeded differently from makeScene, so that the queries do not replay the draws that placed the
// colliders. Every list is filled whichever one the benchmark needs, which keeps a query the same
// in each benchmark of the same half size.
Queries makeQueries(float halfSize) {
    Random rng(99);
    Queries out;
    for (std::size_t i = 0; i < QUERY_COUNT; ++i) {
        out.from.push_back(rng.inBox(halfSize));
        // The segment starts inside the cube but may end outside it. With 4 packed colliders the
        // cube is 4 wide and about 6.9 across its diagonal, so a segment of length 10 has to leave
        // it.
        out.to.push_back(out.from.back() + rng.onSphere() * CAST_DISTANCE);
        const glm::vec3 half(rng.range(0.2f, 1.0f), rng.range(0.2f, 1.0f), rng.range(0.2f, 1.0f));
        out.boxes.push_back({rng.inBox(halfSize), rng.rotation(), half});
        out.spheres.push_back({rng.inBox(halfSize), rng.range(0.2f, 1.0f)});
        out.directions.push_back(rng.onSphere());
    }
    return out;
}

/// Times `query(i)` (which returns how many hits it found) over the fixed set of queries,
/// then counts the heap allocations of one untimed pass over all of them.
template <class Query>
void run(benchmark::State& state, Query&& query) {
    query(0); // first use may build caches
    std::size_t i = 0;
    std::int64_t hits = 0;
    std::int64_t queries = 0;
    for (auto _ : state) {
        hits += query(i);
        ++queries;
        // Wraps after the last query, so a long timing loop goes over the same set again and
        // again. The loop may stop part way through a lap, which can shift hitsPerQuery slightly
        // between runs of different length.
        i = (i + 1) % QUERY_COUNT;
    }
    // Counted after the timing, with lists and caches already warm, and over each query exactly
    // once, so the figure does not depend on how many iterations were timed. A single allocation
    // in the whole pass shows as 1/1024, about 0.001.
    const bench::AllocationScope allocations;
    for (std::size_t k = 0; k < QUERY_COUNT; ++k) query(k);
    const auto allocated = static_cast<double>(allocations.Count()); // before the counters allocate
    // For queries that return 0 or 1 this is the share that hit something; for the BoxCastAll rows
    // it is the mean number of hits and can exceed 1.
    state.counters["hitsPerQuery"] = static_cast<double>(hits) / static_cast<double>(queries);
    state.counters["allocsPerQuery"] = allocated / static_cast<double>(QUERY_COUNT);
    state.SetLabel(engine::physics::FLOAT4_KIND);
}

/// The tree over prebuilt shapes, leaves holding their indices, built again top down as the
/// physics world does once its colliders are in.
engine::physics::AabbTree treeOf(const std::vector<Shape>& scene) {
    AabbTree tree;
    // The leaf value is the shape's index in the scene, so a tree only fits the vector it was
    // built from: reordering or erasing shapes afterwards would make the leaves point at the wrong
    // ones.
    for (std::size_t i = 0; i < scene.size(); ++i)
        tree.Insert(scene[i].Bounds(), static_cast<std::uint32_t>(i));
    tree.Rebuild();
    return tree;
}

// --- the core on prebuilt shapes ----------------------------------------------

void BM_CoreLineCast(benchmark::State& state) {
    const Layout l = layoutOf(state);
    const std::vector<Shape> scene = makeScene(l);
    const Queries q = makeQueries(l.halfSize);
    // The cast gets the shapes alone, without a tree, which makes this the baseline for
    // BM_CoreTreeLineCast.
    run(state, [&](std::size_t i) {
        const auto hit = LineCast(scene, q.from[i], q.to[i]);
        // Makes the result count as used; otherwise the compiler could drop work whose outcome
        // nobody reads.
        benchmark::DoNotOptimize(hit);
        return hit ? 1 : 0;
    });
}

void BM_CoreBoxCast(benchmark::State& state) {
    const Layout l = layoutOf(state);
    const std::vector<Shape> scene = makeScene(l);
    const Queries q = makeQueries(l.halfSize);
    run(state, [&](std::size_t i) {
        const auto hit = BoxCast(scene, q.boxes[i], q.directions[i], CAST_DISTANCE);
        benchmark::DoNotOptimize(hit);
        return hit ? 1 : 0;
    });
}

void BM_CoreBoxCastAll(benchmark::State& state) {
    const Layout l = layoutOf(state);
    const std::vector<Shape> scene = makeScene(l);
    const Queries q = makeQueries(l.halfSize);
    std::vector<Hit> hits;
    // One slot per collider up front, and the same vector for each query, so that growing the list
    // does not enter the timings or the allocation count.
    hits.reserve(l.count);
    run(state, [&](std::size_t i) {
        const std::size_t n = BoxCastAll(scene, q.boxes[i], q.directions[i], CAST_DISTANCE, hits);
        benchmark::DoNotOptimize(hits.data());
        return static_cast<std::int64_t>(n);
    });
}

void BM_CoreSphereCast(benchmark::State& state) {
    const Layout l = layoutOf(state);
    const std::vector<Shape> scene = makeScene(l);
    const Queries q = makeQueries(l.halfSize);
    run(state, [&](std::size_t i) {
        const auto hit = SphereCast(scene, q.spheres[i], q.directions[i], CAST_DISTANCE);
        benchmark::DoNotOptimize(hit);
        return hit ? 1 : 0;
    });
}

// The boxes are tested where they stand, so neither directions nor the cast distance play a part.
void BM_CoreOverlapBox(benchmark::State& state) {
    const Layout l = layoutOf(state);
    const std::vector<Shape> scene = makeScene(l);
    const Queries q = makeQueries(l.halfSize);
    run(state, [&](std::size_t i) {
        const bool hit = OverlapBox(scene, q.boxes[i]);
        benchmark::DoNotOptimize(hit);
        return hit ? 1 : 0;
    });
}

// --- the core on prebuilt shapes, through a tree -----------------------------

void BM_CoreTreeLineCast(benchmark::State& state) {
    const Layout l = layoutOf(state);
    const std::vector<Shape> scene = makeScene(l);
    // Built before run starts, so inserting and rebuilding are not part of the measured time.
    const AabbTree tree = treeOf(scene);
    const Queries q = makeQueries(l.halfSize);
    run(state, [&](std::size_t i) {
        const auto hit = LineCast(scene, tree, q.from[i], q.to[i]);
        benchmark::DoNotOptimize(hit);
        return hit ? 1 : 0;
    });
}

// Uses the same scene and queries as BM_CoreBoxCast, so the difference in time is what the tree
// brings, and hitsPerQuery should match apart from the last partial lap.
void BM_CoreTreeBoxCast(benchmark::State& state) {
    const Layout l = layoutOf(state);
    const std::vector<Shape> scene = makeScene(l);
    const AabbTree tree = treeOf(scene);
    const Queries q = makeQueries(l.halfSize);
    run(state, [&](std::size_t i) {
        const auto hit = BoxCast(scene, tree, q.boxes[i], q.directions[i], CAST_DISTANCE);
        benchmark::DoNotOptimize(hit);
        return hit ? 1 : 0;
    });
}

void BM_CoreTreeBoxCastAll(benchmark::State& state) {
    const Layout l = layoutOf(state);
    const std::vector<Shape> scene = makeScene(l);
    const AabbTree tree = treeOf(scene);
    const Queries q = makeQueries(l.halfSize);
    std::vector<Hit> hits;
    hits.reserve(l.count);
    run(state, [&](std::size_t i) {
        const std::size_t n = BoxCastAll(scene, tree, q.boxes[i], q.directions[i], CAST_DISTANCE, hits);
        benchmark::DoNotOptimize(hits.data());
        return static_cast<std::int64_t>(n);
    });
}

void BM_CoreTreeSphereCast(benchmark::State& state) {
    const Layout l = layoutOf(state);
    const std::vector<Shape> scene = makeScene(l);
    const AabbTree tree = treeOf(scene);
    const Queries q = makeQueries(l.halfSize);
    run(state, [&](std::size_t i) {
        const auto hit = SphereCast(scene, tree, q.spheres[i], q.directions[i], CAST_DISTANCE);
        benchmark::DoNotOptimize(hit);
        return hit ? 1 : 0;
    });
}

void BM_CoreTreeOverlapBox(benchmark::State& state) {
    const Layout l = layoutOf(state);
    const std::vector<Shape> scene = makeScene(l);
    const AabbTree tree = treeOf(scene);
    const Queries q = makeQueries(l.halfSize);
    run(state, [&](std::size_t i) {
        const bool hit = OverlapBox(scene, tree, q.boxes[i]);
        benchmark::DoNotOptimize(hit);
        return hit ? 1 : 0;
    });
}

// --- the components ------------------------------------------------------------

using engine::Physics;
using engine::RaycastHit;

void BM_ComponentLinecast(benchmark::State& state) {
    const Layout l = layoutOf(state);
    ComponentScene scene(makeScene(l));
    const Queries q = makeQueries(l.halfSize);
    // Declared outside the lambda and reused, so a query does not pay for constructing a new
    // result.
    RaycastHit hit;
    run(state, [&](std::size_t i) {
        const bool found = Physics::Linecast(q.from[i], q.to[i], hit, ALL_LAYERS);
        benchmark::DoNotOptimize(hit);
        return found ? 1 : 0;
    });
}

void BM_ComponentBoxCast(benchmark::State& state) {
    const Layout l = layoutOf(state);
    ComponentScene scene(makeScene(l));
    const Queries q = makeQueries(l.halfSize);
    RaycastHit hit;
    run(state, [&](std::size_t i) {
        const Obb& b = q.boxes[i];
        // The cast takes half extents, as Obb stores them, unlike the collider's size in
        // ComponentScene, which is doubled.
        const bool found = Physics::BoxCast(b.centre, b.halfExtents, q.directions[i], hit, b.rotation,
                                            CAST_DISTANCE, ALL_LAYERS);
        benchmark::DoNotOptimize(hit);
        return found ? 1 : 0;
    });
}

void BM_ComponentBoxCastAll(benchmark::State& state) {
    const Layout l = layoutOf(state);
    ComponentScene scene(makeScene(l));
    const Queries q = makeQueries(l.halfSize);
    run(state, [&](std::size_t i) {
        const Obb& b = q.boxes[i];
        // Bound by reference so that a list returned by reference is not copied; a copy would add
        // an allocation to each query that hits.
        const auto& hits = Physics::BoxCastAll(b.centre, b.halfExtents, q.directions[i], b.rotation,
                                               CAST_DISTANCE, ALL_LAYERS);
        benchmark::DoNotOptimize(hits.data());
        return static_cast<std::int64_t>(hits.size());
    });
}

void BM_ComponentSphereCast(benchmark::State& state) {
    const Layout l = layoutOf(state);
    ComponentScene scene(makeScene(l));
    const Queries q = makeQueries(l.halfSize);
    RaycastHit hit;
    run(state, [&](std::size_t i) {
        const Sphere& s = q.spheres[i];
        const bool found =
            Physics::SphereCast(s.centre, s.radius, q.directions[i], hit, CAST_DISTANCE, ALL_LAYERS);
        benchmark::DoNotOptimize(hit);
        return found ? 1 : 0;
    });
}

// The component counterpart of BM_CoreOverlapBox: a yes or no answer with no hit record to fill.
void BM_ComponentCheckBox(benchmark::State& state) {
    const Layout l = layoutOf(state);
    ComponentScene scene(makeScene(l));
    const Queries q = makeQueries(l.halfSize);
    run(state, [&](std::size_t i) {
        const Obb& b = q.boxes[i];
        const bool hit = Physics::CheckBox(b.centre, b.halfExtents, b.rotation, ALL_LAYERS);
        benchmark::DoNotOptimize(hit);
        return hit ? 1 : 0;
    });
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
        // Seeded inside the loop, so each iteration checks the same sequence of cases and a
        // disagreement can be reproduced.
        Random rng(7);
        for (std::int64_t n = 0; n < count; ++n) {
            const sweep_check::Case c = sweep_check::randomCase(rng);
            const sweep_check::Outcome o =
                sweep_check::check(c.moving, c.direction, c.maxDistance, c.target, 64, 1e-4f, 1e-5f);
            // Shows how many cases really hit, since agreement on misses alone would say little
            // about the computed distances.
            hits += o.cast ? 1 : 0;
            switch (o.verdict) {
            case sweep_check::Verdict::Agree:
                ++agree;
                break;
            case sweep_check::Verdict::Marginal:
                ++marginal;
                break;
            case sweep_check::Verdict::Disagree:
                // Only tallied: the benchmark carries on and still reports normally, so this
                // counter has to be read to notice a disagreement.
                ++disagree;
                break;
            }
        }
    }
    // The cases of one iteration, while the tallies below add up over all iterations. They match,
    // with agree + marginal + disagree equal to queries, because the benchmark is registered with
    // a single iteration.
    state.counters["queries"] = static_cast<double>(count);
    state.counters["agree"] = static_cast<double>(agree);
    state.counters["marginal"] = static_cast<double>(marginal);
    state.counters["disagree"] = static_cast<double>(disagree);
    state.counters["hits"] = static_cast<double>(hits);
}

// Collider counts, then 0 for spread out or 1 for packed.
void sizes(benchmark::internal::Benchmark* b) {
    // Gives 2 * 7 = 14 rows per benchmark. The order within Args matters: layoutOf reads the count
    // from range(0) and the packed flag from range(1), and the names below follow the same order.
    for (int packed : {0, 1})
        for (int count : {4, 8, 16, 32, 64, 128, 512}) b->Args({count, packed});
    b->ArgNames({"colliders", "packed"})->Repetitions(5)->ReportAggregatesOnly(true);
}

// Benchmarks run in the order they are registered, so each core row set is followed by its
// component counterpart, with the tree versions after them.
BENCHMARK(BM_CoreLineCast)->Apply(sizes);
BENCHMARK(BM_ComponentLinecast)->Apply(sizes);
BENCHMARK(BM_CoreBoxCast)->Apply(sizes);
BENCHMARK(BM_ComponentBoxCast)->Apply(sizes);
BENCHMARK(BM_CoreBoxCastAll)->Apply(sizes);
BENCHMARK(BM_ComponentBoxCastAll)->Apply(sizes);
BENCHMARK(BM_CoreSphereCast)->Apply(sizes);
BENCHMARK(BM_ComponentSphereCast)->Apply(sizes);
BENCHMARK(BM_CoreOverlapBox)->Apply(sizes);
BENCHMARK(BM_ComponentCheckBox)->Apply(sizes);
BENCHMARK(BM_CoreTreeLineCast)->Apply(sizes);
BENCHMARK(BM_CoreTreeBoxCast)->Apply(sizes);
BENCHMARK(BM_CoreTreeBoxCastAll)->Apply(sizes);
BENCHMARK(BM_CoreTreeSphereCast)->Apply(sizes);
BENCHMARK(BM_CoreTreeOverlapBox)->Apply(sizes);
// One iteration of a million cases. More iterations would repeat the same cases and raise the
// tallies above the queries counter.
BENCHMARK(BM_DifferentialCheck)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace. The benchmarks above have
// registered themselves during static initialisation by the time it runs.
BENCHMARK_MAIN();
