// World queries over many shapes: culling, then the exact tests in index order.
#include "platform/physics/aabb_tree.h"
#include "platform/physics/exact.h"
#include "platform/physics/sweep.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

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
        count += static_cast<std::size_t>(considered(c, mask) && AabbsTouch(query, c.Bounds()));
    }
    return count;
}

bool sweepReaches(const Sweep& s, const Aabb& box) { return SweepEnter(s, box) <= s.reach; }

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
        if (i < world.size() && considered(world[i], mask) && AabbsTouch(s.bounds, world[i].Bounds()))
            found.push_back(i);
    };
    if (swept) {
        tree->Query([&](const Aabb& box) { return sweepReaches(s, box); }, keep);
    } else {
        tree->Query([&](const Aabb& box) { return AabbsTouch(s.bounds, box); }, keep);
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
            [&](const Aabb& box) { return SweepEnter(sweep, box); },
            [&](const AabbTree::Boxes4& boxes, float(&out)[4]) { SweepEnter4(sweep, boxes, out); },
            [&] { return cutoff; },
            [&](std::uint32_t i) {
                if (i < world.size() && considered(world[i], mask) &&
                    AabbsTouch(sweep.bounds, world[i].Bounds()))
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
