#pragma once

// What a query sweeps, prepared for the bounding-volume tree's node tests: where along the
// path a swept ball may first reach a box, one box at a time or four at once. Shared by the
// world queries (world_query.cpp) and their tests; not part of the engine's interface.

#include "platform/physics/aabb_tree.h"
#include "platform/physics/float4.h"
#include "platform/physics/shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::physics {

/// Whether two boxes meet (touching counts). `query` must already carry the culling slack.
inline bool AabbsTouch(const Aabb& query, const Aabb& b) {
    return b.min.x <= query.max.x && query.min.x <= b.max.x && b.min.y <= query.max.y &&
           query.min.y <= b.max.y && b.min.z <= query.max.z && query.min.z <= b.max.z;
}

/// A ball of `radius` swept from `origin` along unit `dir` for `length` (0 for a static box;
/// infinity for an endless cast), and the padded bounds of all of it; then what the tree's
/// node tests need, worked out once per query.
struct Sweep {
    Sweep(glm::vec3 o, glm::vec3 d, float len, float r, const Aabb& b)
        : origin(o), dir(d), length(len), radius(r), bounds(b) {
        reach = std::min(length, 1e30f);
        // Far above the rounding of the slab test below, for any node that
        // touches the query's bounds.
        const glm::vec3 size = glm::max(glm::abs(bounds.min), glm::abs(bounds.max));
        pad = radius * (1.0f + 1e-4f) + 1e-4f * (1.0f + std::max(size.x, std::max(size.y, size.z)));
        for (int k = 0; k < 3; ++k) {
            still[k] = !(std::abs(dir[k]) * reach > pad);
            inverse[k] = still[k] ? 0.0f : 1.0f / dir[k];
        }
        nearFrom = origin + pad;
        farFrom = origin - pad;
        constexpr float FLOAT_INF = std::numeric_limits<float>::infinity();
        for (int k = 0; k < 3; ++k) {
            lift[k] = still[k] ? FLOAT_INF : 0.0f;
            stillLo[k] = still[k] ? origin[k] - 2.0f * pad : -FLOAT_INF;
            stillHi[k] = still[k] ? origin[k] + 2.0f * pad : FLOAT_INF;
        }
    }
    glm::vec3 origin;
    glm::vec3 dir;
    float length;
    float radius;
    Aabb bounds;
    float reach = 0.0f;
    float pad = 0.0f;
    glm::vec3 inverse{0.0f};
    bool still[3]{};
    // The origin shifted by the pad: a box's sides minus these are its padded
    // sides' offsets from the origin.
    glm::vec3 nearFrom{0.0f};
    glm::vec3 farFrom{0.0f};
    // For the four-box test, which takes no branch on a still axis: there the inverse is 0,
    // which leaves the entry alone, the exit is lifted out of the way, and the box must reach
    // the still range instead (all of it on the other axes).
    glm::vec3 lift{0.0f};
    glm::vec3 stillLo{0.0f};
    glm::vec3 stillHi{0.0f};
};

/// Where along the path the swept ball may first reach `box`, or a key above any reach where
/// it cannot. A slab test of the path against the box grown by the radius and slack, so it
/// can only err towards reaching, and early: pruning a tree node must never drop a shape that
/// the flat loop's own culling would keep, nor one nearer than the best hit so far. Run on
/// every node a walk meets: the still-axis test goes the same way for every node of a query,
/// and the rest keeps to compares without jumps.
[[gnu::always_inline]] inline float SweepEnter(const Sweep& s, const Aabb& box) {
    // Most nodes a short query meets lie outside its bounds, and mostly fail the first compare.
    if (!AabbsTouch(s.bounds, box)) return std::numeric_limits<float>::max();
    bool reaches = true;
    float enter = 0.0f;
    float exit = s.reach;
    // Unrolled, a glm vector's index folds away; otherwise it is a switch on every access.
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        if (s.still[k]) {
            // The path drifts less than the pad along this axis.
            reaches = reaches && box.min[k] <= s.origin[k] + 2.0f * s.pad &&
                      s.origin[k] - 2.0f * s.pad <= box.max[k];
            continue;
        }
        const float t0 = (box.min[k] - s.nearFrom[k]) * s.inverse[k];
        const float t1 = (box.max[k] - s.farFrom[k]) * s.inverse[k];
        enter = std::max(enter, std::min(t0, t1));
        exit = std::min(exit, std::max(t0, t1));
    }
    // A miss adds far more than any reach (at most 1e30), in arithmetic rather than a jump.
    reaches = reaches && enter <= exit;
    return enter + static_cast<float>(!reaches) * std::numeric_limits<float>::max();
}

/// SweepEnter for four boxes at once (out[k] for box k), with no branch at all: the still
/// axes go through the lift and the still range, and the query's bounds are one more
/// compare. The same entry as SweepEnter for a box it reaches, and a key above any reach for
/// one it does not. `F` is Float4, or Float4Plain to hold the vector code against.
template <class F = Float4>
[[gnu::always_inline]] inline void SweepEnter4(const Sweep& s, const AabbTree::Boxes4& b, float (&out)[4]) {
    F enter = F::Splat(0.0f);
    F exit = F::Splat(s.reach);
    typename F::Mask reaches = F::Mask::All();
#pragma GCC unroll 3
    for (int a = 0; a < 3; ++a) {
        const F lo = F::Load(b.lo[a]);
        const F hi = F::Load(b.hi[a]);
        const F inverse = F::Splat(s.inverse[a]);
        const F t0 = (lo - F::Splat(s.nearFrom[a])) * inverse;
        const F t1 = (hi - F::Splat(s.farFrom[a])) * inverse;
        enter = Max(enter, Min(t0, t1));
        exit = Min(exit, Max(t0, t1) + F::Splat(s.lift[a]));
        reaches = reaches & (lo <= F::Splat(s.stillHi[a])) & (F::Splat(s.stillLo[a]) <= hi) &
                  (lo <= F::Splat(s.bounds.max[a])) & (F::Splat(s.bounds.min[a]) <= hi);
    }
    // A miss adds far more than any reach (at most 1e30).
    reaches = reaches & (enter <= exit);
    (enter + Select(reaches, F::Splat(0.0f), F::Splat(std::numeric_limits<float>::max()))).Store(out);
}

} // namespace engine::physics
