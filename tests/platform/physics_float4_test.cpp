// The four-wide float type and the tree's four-box test: the build's vector code (SSE2 or
// WebAssembly SIMD128) against the plain code, bit for bit, and the four-box test against the
// one-box test, on random sweeps and on the cases that sit on an edge.
#include "platform/physics/float4.h"
#include "platform/physics/sweep.h"
#include "testkit/engine/sweep_check.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

using namespace engine::physics;

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float BIG = std::numeric_limits<float>::max();
constexpr bool VECTOR_BUILD = !std::is_same_v<Float4, Float4Plain>;

std::uint32_t BitsOf(float x) {
    std::uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

bool SameBits(float a, float b) { return BitsOf(a) == BitsOf(b) || (std::isnan(a) && std::isnan(b)); }

std::string Show(float x) {
    return std::to_string(x) + " (0x" + [&] {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", BitsOf(x));
        return std::string(hex);
    }() + ")";
}

template <class F>
std::array<float, 4> Lanes(F f) {
    std::array<float, 4> out;
    f.Store(out.data());
    return out;
}

TEST(Float4, EveryOperationGivesThePlainLanesBitForBit) {
    if (!VECTOR_BUILD) GTEST_SKIP() << "built without SIMD: Float4 is the plain code";
    // Ties of signed zeros and NaNs are where min and max can differ between instruction sets.
    const float edges[] = {0.0f,   -0.0f,   1.0f,   -1.0f, 0.5f,
                           3e-39f, -3e-39f, 1e-38f, 1e30f, -1e30f,
                           BIG,    -BIG,    INF,    -INF,  std::numeric_limits<float>::quiet_NaN()};
    std::vector<float> values(std::begin(edges), std::end(edges));
    sweep_check::Random rng(11);
    for (int i = 0; i < 64; ++i) values.push_back(rng.range(-100.0f, 100.0f));
    const std::size_t n = values.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; j += 4) {
            // Lane k pairs values[i] with values[j + k], so every pair meets in some lane.
            const float a[4] = {values[i], values[i], values[i], values[i]};
            const float b[4] = {values[j], values[(j + 1) % n], values[(j + 2) % n], values[(j + 3) % n]};
            const Float4 va = Float4::Load(a), vb = Float4::Load(b);
            const Float4Plain pa = Float4Plain::Load(a), pb = Float4Plain::Load(b);
            const struct {
                const char* what;
                std::array<float, 4> vector, plain;
            } results[] = {
                {"+", Lanes(va + vb), Lanes(pa + pb)},
                {"-", Lanes(va - vb), Lanes(pa - pb)},
                {"*", Lanes(va * vb), Lanes(pa * pb)},
                {"Min", Lanes(Min(va, vb)), Lanes(Min(pa, pb))},
                {"Max", Lanes(Max(va, vb)), Lanes(Max(pa, pb))},
                {"Select", Lanes(Select(va <= vb, va, vb)), Lanes(Select(pa <= pb, pa, pb))},
                {"Select of a mask and All",
                 Lanes(Select((va <= vb) & Float4::Mask::All(), Float4::Splat(1), Float4::Splat(2))),
                 Lanes(Select((pa <= pb) & Float4Plain::Mask::All(), Float4Plain::Splat(1),
                              Float4Plain::Splat(2)))},
            };
            for (const auto& r : results)
                for (int k = 0; k < 4; ++k)
                    EXPECT_TRUE(SameBits(r.vector[k], r.plain[k]))
                        << Show(a[k]) << " " << r.what << " " << Show(b[k]) << ": " << Show(r.vector[k])
                        << " against " << Show(r.plain[k]);
            EXPECT_EQ(Bits(va <= vb), Bits(pa <= pb)) << Show(values[i]) << " <= lanes from " << j;
            EXPECT_EQ(Bits((va <= vb) & (vb <= va)), Bits((pa <= pb) & (pb <= pa)));
        }
    }
}

TEST(Float4, MaskBitsAreTheLanesInOrder) {
    const float a[4] = {1, 5, 3, 7}, b[4] = {2, 4, 3, 6};
    // Lanes 0 and 2 hold; lane 2 only as a tie.
    EXPECT_EQ(Bits(Float4::Load(a) <= Float4::Load(b)), 0b0101);
    EXPECT_EQ(Bits(Float4Plain::Load(a) <= Float4Plain::Load(b)), 0b0101);
    EXPECT_EQ(Bits(Float4::Mask::All()), 0b1111);
}

// --- the four-box test ---------------------------------------------------------

struct Query {
    const char* what;
    glm::vec3 origin, dir;
    float length, radius;
};

/// The sweep as the queries build it: the path's bounds, grown by the radius and a little more.
Sweep SweepOf(const Query& q) {
    const glm::vec3 end = q.origin + q.dir * std::min(q.length, 1e30f);
    Aabb bounds{glm::min(q.origin, end) - q.radius, glm::max(q.origin, end) + q.radius};
    const glm::vec3 pad = 1e-5f * (glm::vec3(1.0f) + glm::abs(bounds.min) + glm::abs(bounds.max));
    bounds = {bounds.min - pad, bounds.max + pad};
    return Sweep(q.origin, q.dir, q.length, q.radius, bounds);
}

AabbTree::Boxes4 Pack(const std::array<Aabb, 4>& boxes) {
    AabbTree::Boxes4 b{};
    for (int k = 0; k < 4; ++k)
        for (int a = 0; a < 3; ++a) {
            b.lo[a][k] = boxes[static_cast<std::size_t>(k)].min[a];
            b.hi[a][k] = boxes[static_cast<std::size_t>(k)].max[a];
        }
    return b;
}

/// Runs both four-box tests and the one-box test on four boxes and checks that they agree:
/// the vector and plain code bit for bit; each with the one-box test on whether the box is
/// reached within the reach and, if so, where.
void ExpectAgreement(const Query& q, const std::array<Aabb, 4>& boxes, const std::string& where) {
    const Sweep s = SweepOf(q);
    const AabbTree::Boxes4 packed = Pack(boxes);
    float vector[4], plain[4];
    SweepEnter4<Float4>(s, packed, vector);
    SweepEnter4<Float4Plain>(s, packed, plain);
    for (int k = 0; k < 4; ++k) {
        const std::string at = where + " (" + q.what + "), box " + std::to_string(k);
        EXPECT_TRUE(SameBits(vector[k], plain[k]))
            << at << ": " << Show(vector[k]) << " against " << Show(plain[k]);
        ASSERT_FALSE(std::isnan(plain[k])) << at << ": the cases are meant to be free of NaNs";
        const float one = SweepEnter(s, boxes[static_cast<std::size_t>(k)]);
        const bool reached = one <= s.reach;
        EXPECT_EQ(plain[k] <= s.reach, reached)
            << at << ": four-box " << Show(plain[k]) << ", one-box " << Show(one);
        if (reached) {
            EXPECT_EQ(plain[k], one) << at;
        }
    }
}

Aabb Around(glm::vec3 c, glm::vec3 half) { return {c - half, c + half}; }

TEST(SweepEnter4, EdgeCasesAgreeWithThePlainCodeAndTheOneBoxTest) {
    const Aabb nowhere{glm::vec3(BIG), glm::vec3(BIG)}; // what fills a packed node's unused places
    const Aabb unit = Around({5, 0, 0}, glm::vec3(1));
    const Aabb point{{5, 0, 0}, {5, 0, 0}};
    const Aabb flat{{4, -1, -1}, {4, 1, 1}}; // no thickness across the path
    const Aabb behind = Around({-5, 0, 0}, glm::vec3(1));
    const Aabb offside = Around({5, 3, 0}, glm::vec3(1));
    const Aabb huge = Around({0, 0, 0}, glm::vec3(1e20f));
    const Aabb signedZero{{-0.0f, -0.0f, -0.0f}, {0.0f, 0.0f, 0.0f}};
    const Query queries[] = {
        {"along +x", {0, 0, 0}, {1, 0, 0}, 10, 0},
        {"along -x, from beyond", {10, 0, 0}, {-1, 0, 0}, 10, 0.5f},
        {"along +y", {5, -10, 0}, {0, 1, 0}, 20, 0},
        {"along -z, a ball", {5, 0, 10}, {0, 0, -1}, 20, 1},
        {"along +x, endless", {0, 0, 0}, {1, 0, 0}, INF, 0},
        {"oblique, endless", {0, 0, 0}, glm::normalize(glm::vec3(1, 1, 0)), INF, 0.25f},
        {"standing still (an overlap)", {5, 0, 0}, {0, 0, 0}, 0, 0},
        {"a still ball", {5, 1.5f, 0}, {0, 0, 0}, 0, 0.5f},
        {"too short to reach", {0, 0, 0}, {1, 0, 0}, 3.9f, 0},
        {"from inside", {5, 0.5f, 0}, glm::normalize(glm::vec3(1, -1, 1)), 4, 0},
        {"from a signed zero", {-0.0f, -0.0f, -0.0f}, {0, 0, 1}, 1, 0},
    };
    const std::array<Aabb, 4> sets[] = {
        {unit, point, flat, nowhere},
        {behind, offside, huge, signedZero},
        {nowhere, nowhere, nowhere, unit},
    };
    for (const Query& q : queries) {
        for (const auto& set : sets) ExpectAgreement(q, set, "edge set");
        // Boxes whose faces lie exactly on the query's bounds: touching is reaching.
        const Sweep s = SweepOf(q);
        const Aabb& b = s.bounds;
        const std::array<Aabb, 4> touching = {
            Aabb{{b.max.x, b.min.y, b.min.z}, {b.max.x + 1, b.max.y, b.max.z}},
            Aabb{{b.min.x - 1, b.min.y, b.min.z}, {b.min.x, b.max.y, b.max.z}},
            Aabb{{b.min.x, b.max.y, b.min.z}, {b.max.x, b.max.y, b.max.z}},
            Aabb{{b.min.x, b.min.y, b.min.z - 1}, {b.max.x, b.max.y, std::nextafter(b.min.z, -INF)}},
        };
        ExpectAgreement(q, touching, "touching the bounds");
    }
}

TEST(SweepEnter4, RandomSweepsAgreeWithThePlainCodeAndTheOneBoxTest) {
    sweep_check::Random rng(2025);
    const glm::vec3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int n = 0; n < 20000; ++n) {
        Query q{"random", rng.inBox(20), rng.onSphere(), rng.range(0, 30), 0};
        switch (rng.below(6)) {
        case 0:
            q.dir = axes[rng.below(6)];
            break; // two still axes
        case 1:
            q.dir.x = 0;
            q.dir = glm::normalize(q.dir);
            break; // one still axis
        case 2:
            q.length = INF;
            break; // endless
        case 3:
            q.dir = glm::vec3(0);
            q.length = 0;
            break; // an overlap
        case 4:
            q.dir = glm::normalize(q.dir * glm::vec3(1, 1e-6f, 1));
            break; // nearly still
        default:
            break;
        }
        if (rng.below(2) == 0) q.radius = rng.range(0, 2);
        std::array<Aabb, 4> boxes;
        for (Aabb& box : boxes) {
            // Mostly near the path, so that many are reached and their entries compared.
            const float along = rng.range(-5, 35);
            const glm::vec3 c = q.origin + q.dir * std::min(along, 1e3f) + rng.inBox(3);
            glm::vec3 half(rng.range(0, 2), rng.range(0, 2), rng.range(0, 2));
            if (rng.below(8) == 0) half[rng.below(3)] = 0; // degenerate: no thickness on one axis
            box = Around(c, half);
        }
        if (rng.below(8) == 0) boxes[3] = {glm::vec3(BIG), glm::vec3(BIG)};
        if (rng.below(8) == 0) boxes[1].min.x = boxes[0].max.x; // two boxes sharing a face
        ExpectAgreement(q, boxes, "case " + std::to_string(n));
        if (::testing::Test::HasFailure()) return; // the first case that fails says enough
    }
}

} // namespace
