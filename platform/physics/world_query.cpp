// World queries over many shapes: culling, then the exact tests in index order.
#include "platform/physics/aabb_tree.h"
#include "platform/physics/exact.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::physics {
namespace {

using namespace exact;

bool considered(const Shape& c, std::uint32_t mask) {
    // The shift amount is reduced first so that an out-of-range layer is a
    // plain reject rather than undefined behaviour.
    const bool inRange = c.layer < LAYER_COUNT;
    return !c.isTrigger & inRange & (((mask >> (c.layer & (LAYER_COUNT - 1))) & 1u) != 0);
}

// Could a sphere of `radius` swept from `origin` along unit `dir` for
// `length` touch the collider's bounding sphere?
bool sweptBoundsTouch(glm::vec3 origin, glm::vec3 dir, float length, float radius, const Shape& c) {
    const glm::vec3 m = c.BoundingCentre() - origin;
    const float s = std::min(length, std::max(0.0f, glm::dot(m, dir)));
    const glm::vec3 e = m - dir * s;
    const float r = (radius + c.BoundingRadius()) * (1.0f + CULL_SLACK) + CULL_SLACK;
    return glm::dot(e, e) <= r * r;
}

// `query` must already carry the culling slack (see padded()).
bool aabbsTouch(const Aabb& query, const Aabb& b) {
    return b.min.x <= query.max.x && query.min.x <= b.max.x && b.min.y <= query.max.y &&
           query.min.y <= b.max.y && b.min.z <= query.max.z && query.min.z <= b.max.z;
}

// Grows a query box by the culling slack so that the float bounds of the
// colliders can only err towards running the exact test.
Aabb padded(Aabb a) {
    const glm::vec3 pad = CULL_SLACK * (glm::vec3(1.0f) + glm::abs(a.min) + glm::abs(a.max));
    return {a.min - pad, a.max + pad};
}

// Bounds of a sphere of `radius` swept from `origin` along unit `dir`.
Aabb sweptBounds(glm::vec3 origin, glm::vec3 dir, float length, float radius) {
    // An infinite cast would turn zero direction components into NaN.
    const glm::vec3 end = origin + dir * std::min(length, 1e30f);
    return padded({glm::min(origin, end) - radius, glm::max(origin, end) + radius});
}

Hit makeHit(const Contact& c, std::size_t index, const Shape& collider) {
    return {c.point, c.normal, c.distance, static_cast<std::uint32_t>(index), collider.userData};
}

glm::vec3 unitOrZeroF(glm::vec3 v) {
    const float len = glm::length(v);
    return len > 0.0f ? v / len : glm::vec3(0.0f);
}

// Culling runs in two stages: a bounds-box test over the colliders with no
// calls in the loop (so the query stays in registers; most colliders fail the
// first compare), collecting survivors into a small buffer; then the tighter
// swept-sphere test and the exact test on those.
constexpr std::size_t CULL_CHUNK = 64;

std::size_t cullChunk(std::span<const Shape> world, std::size_t begin, std::uint32_t mask, const Aabb& query,
                      std::uint32_t (&survivors)[CULL_CHUNK]) {
    const std::size_t end = std::min(world.size(), begin + CULL_CHUNK);
    std::size_t count = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const Shape& c = world[i];
        survivors[count] = static_cast<std::uint32_t>(i);
        count += static_cast<std::size_t>(considered(c, mask) && aabbsTouch(query, c.Bounds()));
    }
    return count;
}

// What a query sweeps: a ball of `radius` from `origin` along unit `dir` for
// `length` (0 for a static box), and the padded bounds of all of it; then
// what the tree's node test needs, worked out once per query.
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
        constexpr float INF = std::numeric_limits<float>::infinity();
        for (int k = 0; k < 3; ++k) {
            lift[k] = still[k] ? INF : 0.0f;
            stillLo[k] = still[k] ? origin[k] - 2.0f * pad : -INF;
            stillHi[k] = still[k] ? origin[k] + 2.0f * pad : INF;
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

// Where along the path the swept ball may first reach `box`, or a key above
// any reach where it cannot. A slab test of the path against the box grown by
// the radius and slack, so it can only err towards reaching, and early:
// pruning a tree node must never drop a shape that the flat loop's own culling
// would keep, nor one nearer than the best hit so far. Run on every node a
// walk meets: the still-axis test goes the same way for every node of a query,
// and the rest keeps to compares without jumps.
[[gnu::always_inline]] inline float sweepEnter(const Sweep& s, const Aabb& box) {
    // Most nodes a short query meets lie outside its bounds, and mostly fail the first compare.
    if (!aabbsTouch(s.bounds, box)) return std::numeric_limits<float>::max();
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

// sweepEnter for four boxes at once, each coordinate's four values side by
// side: vector operations where the target has them (left to the compiler, the
// loops come out as vectors at some optimisation levels and not at others), the
// same arithmetic in plain code elsewhere.
[[gnu::always_inline]] inline void sweepEnter4(const Sweep& s, const AabbTree::Boxes4& b, float (&out)[4]) {
#if defined(__SSE2__)
    __m128 enter = _mm_setzero_ps();
    __m128 exit = _mm_set1_ps(s.reach);
    __m128 reaches = _mm_castsi128_ps(_mm_set1_epi32(-1));
    auto axis = [&](int a, float nearFrom, float farFrom, float inverse, float lift, float stillLo,
                    float stillHi, float boundsLo, float boundsHi) {
        const __m128 lo = _mm_loadu_ps(b.lo[a]);
        const __m128 hi = _mm_loadu_ps(b.hi[a]);
        const __m128 t0 = _mm_mul_ps(_mm_sub_ps(lo, _mm_set1_ps(nearFrom)), _mm_set1_ps(inverse));
        const __m128 t1 = _mm_mul_ps(_mm_sub_ps(hi, _mm_set1_ps(farFrom)), _mm_set1_ps(inverse));
        enter = _mm_max_ps(enter, _mm_min_ps(t0, t1));
        exit = _mm_min_ps(exit, _mm_add_ps(_mm_max_ps(t0, t1), _mm_set1_ps(lift)));
        reaches = _mm_and_ps(reaches, _mm_and_ps(_mm_cmple_ps(lo, _mm_set1_ps(stillHi)),
                                                 _mm_cmple_ps(_mm_set1_ps(stillLo), hi)));
        reaches = _mm_and_ps(reaches, _mm_and_ps(_mm_cmple_ps(lo, _mm_set1_ps(boundsHi)),
                                                 _mm_cmple_ps(_mm_set1_ps(boundsLo), hi)));
    };
#else
    float enter[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float exit[4] = {s.reach, s.reach, s.reach, s.reach};
    int reaches[4] = {1, 1, 1, 1};
    auto axis = [&](int a, float nearFrom, float farFrom, float inverse, float lift, float stillLo,
                    float stillHi, float boundsLo, float boundsHi) {
        for (int k = 0; k < 4; ++k) {
            const float lo = b.lo[a][k];
            const float hi = b.hi[a][k];
            const float t0 = (lo - nearFrom) * inverse;
            const float t1 = (hi - farFrom) * inverse;
            enter[k] = std::max(enter[k], std::min(t0, t1));
            exit[k] = std::min(exit[k], std::max(t0, t1) + lift);
            reaches[k] &= static_cast<int>(lo <= stillHi) & static_cast<int>(stillLo <= hi) &
                          static_cast<int>(lo <= boundsHi) & static_cast<int>(boundsLo <= hi);
        }
    };
#endif
    axis(0, s.nearFrom.x, s.farFrom.x, s.inverse.x, s.lift.x, s.stillLo.x, s.stillHi.x, s.bounds.min.x,
         s.bounds.max.x);
    axis(1, s.nearFrom.y, s.farFrom.y, s.inverse.y, s.lift.y, s.stillLo.y, s.stillHi.y, s.bounds.min.y,
         s.bounds.max.y);
    axis(2, s.nearFrom.z, s.farFrom.z, s.inverse.z, s.lift.z, s.stillLo.z, s.stillHi.z, s.bounds.min.z,
         s.bounds.max.z);
    // A miss adds far more than any reach (at most 1e30).
#if defined(__SSE2__)
    reaches = _mm_and_ps(reaches, _mm_cmple_ps(enter, exit));
    _mm_storeu_ps(out,
                  _mm_add_ps(enter, _mm_andnot_ps(reaches, _mm_set1_ps(std::numeric_limits<float>::max()))));
#else
    for (int k = 0; k < 4; ++k) {
        const int hit = reaches[k] & static_cast<int>(enter[k] <= exit[k]);
        out[k] = enter[k] + static_cast<float>(1 - hit) * std::numeric_limits<float>::max();
    }
#endif
}

bool sweepReaches(const Sweep& s, const Aabb& box) { return sweepEnter(s, box) <= s.reach; }

// Indices gathered from a tree walk; kept between queries so that a query
// allocates nothing once it has seen its largest candidate set.
thread_local std::vector<std::uint32_t> treeCandidates;

// Calls visit(i), in index order, for every considered shape whose bounds
// touch `s.bounds`, the same set and order as a plain loop over `world`;
// with a tree, only shapes under nodes the sweep can reach are looked at.
// `swept` says whether the path test applies (else only the bounds do).
template <class Visit>
void forEachCandidate(std::span<const Shape> world, const AabbTree* tree, std::uint32_t mask, const Sweep& s,
                      bool swept, Visit&& visit) {
    if (tree == nullptr) {
        std::uint32_t survivors[CULL_CHUNK];
        for (std::size_t begin = 0; begin < world.size(); begin += CULL_CHUNK) {
            const std::size_t count = cullChunk(world, begin, mask, s.bounds, survivors);
            for (std::size_t k = 0; k < count; ++k)
                if (!visit(survivors[k])) return;
        }
        return;
    }
    std::vector<std::uint32_t>& found = treeCandidates;
    found.clear();
    auto keep = [&](std::uint32_t i) {
        if (i < world.size() && considered(world[i], mask) && aabbsTouch(s.bounds, world[i].Bounds()))
            found.push_back(i);
    };
    if (swept) {
        tree->Query([&](const Aabb& box) { return sweepReaches(s, box); }, keep);
    } else {
        tree->Query([&](const Aabb& box) { return aabbsTouch(s.bounds, box); }, keep);
    }
    std::sort(found.begin(), found.end());
    for (std::uint32_t i : found)
        if (!visit(i)) return;
}

// Runs `exact(collider, limit)` on every considered collider whose bounds the
// swept query could reach before the best hit so far, then `finish` on the
// winner: the smallest distance, ties to the lower index. A shape's distance
// does not depend on the limit it is tested with (only whether it is
// reported), so the winner does not depend on the order shapes are tried in:
// the tree tries nearer ones first and prunes what lies beyond the best.
template <class Exact, class Finish>
std::optional<Hit> firstHit(std::span<const Shape> world, const AabbTree* tree, std::uint32_t mask,
                            glm::vec3 origin, glm::vec3 dir, float maxDistance, float queryRadius,
                            Exact&& exact, Finish&& finish) {
    std::optional<ContactD> best;
    std::uint32_t bestIndex = 0;
    double limit = maxDistance;
    const Sweep sweep{origin, dir, maxDistance, queryRadius,
                      sweptBounds(origin, dir, maxDistance, queryRadius)};
    // The float key of a node against the double limit: rounded up a little, on top of the
    // slack the node test carries, and no more than the reach, so that a missed node is
    // pruned even on an endless cast. Worked out when the limit changes.
    auto cutoffFor = [&](double l) {
        const auto f = static_cast<float>(l);
        return std::min(f + CULL_SLACK * (1.0f + f), sweep.reach);
    };
    float cutoff = cutoffFor(limit);
    auto tryShape = [&](std::uint32_t i) {
        const Shape& c = world[i];
        if (!sweptBoundsTouch(origin, dir, static_cast<float>(limit), queryRadius, c)) return;
        std::optional<ContactD> contact = exact(c, limit);
        if (contact && (!best || contact->distance < best->distance ||
                        (contact->distance == best->distance && i < bestIndex))) {
            best = contact;
            bestIndex = i;
            limit = contact->distance;
            cutoff = cutoffFor(limit);
        }
    };
    if (tree == nullptr) {
        forEachCandidate(world, nullptr, mask, sweep, true, [&](std::uint32_t i) {
            tryShape(i);
            return true;
        });
    } else {
        tree->QueryNearest(
            [&](const Aabb& box) { return sweepEnter(sweep, box); },
            [&](const AabbTree::Boxes4& boxes, float(&out)[4]) { sweepEnter4(sweep, boxes, out); },
            [&] { return cutoff; },
            [&](std::uint32_t i) {
                if (i < world.size() && considered(world[i], mask) &&
                    aabbsTouch(sweep.bounds, world[i].Bounds()))
                    tryShape(i);
            });
    }
    if (!best) {
        return std::nullopt;
    }
    const Shape& c = world[bestIndex];
    return makeHit(toContact(finish(*best, c)), bestIndex, c);
}

std::optional<Hit> lineCast(std::span<const Shape> world, const AabbTree* tree, glm::vec3 from, glm::vec3 to,
                            std::uint32_t layerMask) {
    const Segment s = toSegment(from, to);
    const glm::vec3 dirF(s.dir);
    return firstHit(
        world, tree, layerMask, from, dirF, static_cast<float>(s.length), 0.0f,
        [&](const Shape& c, double limit) { return ballAgainst(s.start, s.dir, limit, c); },
        [](const ContactD& c, const Shape&) { return c; });
}

std::optional<Hit> boxCast(std::span<const Shape> world, const AabbTree* tree, const Obb& box,
                           glm::vec3 direction, float maxDistance, std::uint32_t layerMask) {
    const BoxD query = toBoxD(box);
    const dvec3 dir = unitOrZero(direction);
    const float limit = static_cast<float>(maxDistanceFor(dir, maxDistance));
    if (!(limit >= 0.0f)) {
        return std::nullopt;
    }
    return firstHit(
        world, tree, layerMask, box.centre, unitOrZeroF(direction), limit, glm::length(box.halfExtents),
        [&](const Shape& c, double lim) { return boxAgainst(query, dir, lim, c); },
        [&](const ContactD& c, const Shape& target) { return finishBoxAgainst(c, query, dir, target); });
}

template <class Output>
std::size_t boxCastAll(std::span<const Shape> world, const AabbTree* tree, const Obb& box,
                       glm::vec3 direction, float maxDistance, std::uint32_t layerMask, Output&& output) {
    const BoxD query = toBoxD(box);
    const dvec3 dir = unitOrZero(direction);
    const double limit = maxDistanceFor(dir, maxDistance);
    if (!(limit >= 0.0)) {
        return 0;
    }
    const glm::vec3 dirF = unitOrZeroF(direction);
    const float limitF = static_cast<float>(limit);
    const float radius = glm::length(box.halfExtents);
    const Sweep sweep(box.centre, dirF, limitF, radius, sweptBounds(box.centre, dirF, limitF, radius));
    std::size_t count = 0;
    forEachCandidate(world, tree, layerMask, sweep, true, [&](std::uint32_t i) {
        const Shape& c = world[i];
        if (!sweptBoundsTouch(box.centre, dirF, limitF, radius, c)) return true;
        if (const std::optional<ContactD> contact = boxAgainst(query, dir, limit, c)) {
            output(makeHit(toContact(finishBoxAgainst(*contact, query, dir, c)), i, c));
            ++count;
        }
        return true;
    });
    return count;
}

std::optional<Hit> sphereCast(std::span<const Shape> world, const AabbTree* tree, const Sphere& sphere,
                              glm::vec3 direction, float maxDistance, std::uint32_t layerMask) {
    const BallD query = toBallD(sphere);
    const dvec3 dir = unitOrZero(direction);
    const float limit = static_cast<float>(maxDistanceFor(dir, maxDistance));
    if (!(limit >= 0.0f)) {
        return std::nullopt;
    }
    return firstHit(
        world, tree, layerMask, sphere.centre, unitOrZeroF(direction), limit,
        static_cast<float>(query.radius),
        [&](const Shape& c, double lim) { return ballAgainst(query, dir, lim, c); },
        [](const ContactD& c, const Shape&) { return c; });
}

bool overlapBox(std::span<const Shape> world, const AabbTree* tree, const Obb& box, std::uint32_t layerMask) {
    const BoxD query = toBoxD(box);
    const Sweep sweep(box.centre, glm::vec3(0.0f), 0.0f, 0.0f, padded(boxBounds(box)));
    bool hit = false;
    forEachCandidate(world, tree, layerMask, sweep, false, [&](std::uint32_t i) {
        const Shape& c = world[i];
        hit = c.Type() == ShapeType::Box ? overlapBoxBox(query, toBoxD(c))
                                         : overlapBallBox(toBallD(c.AsSphere()), query);
        return !hit;
    });
    return hit;
}

} // namespace

// ---------------------------------------------------------------------------
// World queries

std::optional<Hit> LineCast(std::span<const Shape> world, glm::vec3 from, glm::vec3 to,
                            std::uint32_t layerMask) {
    return lineCast(world, nullptr, from, to, layerMask);
}

std::optional<Hit> BoxCast(std::span<const Shape> world, const Obb& box, glm::vec3 direction,
                           float maxDistance, std::uint32_t layerMask) {
    return boxCast(world, nullptr, box, direction, maxDistance, layerMask);
}

std::size_t BoxCastAll(std::span<const Shape> world, const Obb& box, glm::vec3 direction, float maxDistance,
                       std::vector<Hit>& hits, std::uint32_t layerMask) {
    hits.clear();
    return boxCastAll(world, nullptr, box, direction, maxDistance, layerMask,
                      [&](const Hit& h) { hits.push_back(h); });
}

std::optional<Hit> SphereCast(std::span<const Shape> world, const Sphere& sphere, glm::vec3 direction,
                              float maxDistance, std::uint32_t layerMask) {
    return sphereCast(world, nullptr, sphere, direction, maxDistance, layerMask);
}

bool OverlapBox(std::span<const Shape> world, const Obb& box, std::uint32_t layerMask) {
    return overlapBox(world, nullptr, box, layerMask);
}

std::optional<Hit> LineCast(std::span<const Shape> world, const AabbTree& tree, glm::vec3 from, glm::vec3 to,
                            std::uint32_t layerMask) {
    return lineCast(world, &tree, from, to, layerMask);
}

std::optional<Hit> BoxCast(std::span<const Shape> world, const AabbTree& tree, const Obb& box,
                           glm::vec3 direction, float maxDistance, std::uint32_t layerMask) {
    return boxCast(world, &tree, box, direction, maxDistance, layerMask);
}

std::size_t BoxCastAll(std::span<const Shape> world, const AabbTree& tree, const Obb& box,
                       glm::vec3 direction, float maxDistance, std::vector<Hit>& hits,
                       std::uint32_t layerMask) {
    hits.clear();
    return boxCastAll(world, &tree, box, direction, maxDistance, layerMask,
                      [&](const Hit& h) { hits.push_back(h); });
}

std::optional<Hit> SphereCast(std::span<const Shape> world, const AabbTree& tree, const Sphere& sphere,
                              glm::vec3 direction, float maxDistance, std::uint32_t layerMask) {
    return sphereCast(world, &tree, sphere, direction, maxDistance, layerMask);
}

bool OverlapBox(std::span<const Shape> world, const AabbTree& tree, const Obb& box, std::uint32_t layerMask) {
    return overlapBox(world, &tree, box, layerMask);
}

} // namespace engine::physics
