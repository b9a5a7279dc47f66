/*
 * Answers the engine's static physics queries by running the core geometry queries on the current
 * world's shapes. Each call fetches the world, packs its loose arguments into a core shape where
 * it needs one, and lets Run choose between the tree and the plain loop. Core hits name a collider
 * by index, which ToHit turns into a Collider pointer for the caller.
 */
#include "platform/physics/physics.h"

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace engine {
namespace {

// Looked up on each call, so a query follows whichever world is current at that moment.
PhysicsWorld& Physics3D() { return World::Current().Service<PhysicsWorld>(); }

// On a miss, out keeps its previous contents, so callers must check the result before reading it.
bool ToHit(const std::optional<physics::Hit>& h, const std::vector<Collider*>& colliders, RaycastHit& out) {
    if (!h) return false;
    out.point = h->point;
    out.normal = h->normal;
    out.distance = h->distance;
    // The index refers to the span of shapes; it fits here because the world keeps shapes and
    // colliders at matching places, also when one is removed.
    out.collider = colliders[h->colliderIndex];
    return true;
}

// Runs a core query on the world's shapes, through the tree when the world uses one.
template <class Query>
auto Run(PhysicsWorld& pw, Query&& query) {
    const std::span<const physics::Shape> shapes = pw.Shapes();
    const physics::AabbTree* tree = pw.QueryTree();
    // The query is a generic lambda taking a pack, so the same body reaches the overload with or
    // without a tree. Both calls must return the same type.
    return tree ? query(shapes, *tree) : query(shapes);
}

} // namespace

bool Physics::Linecast(const glm::vec3& start, const glm::vec3& end, RaycastHit& hit, uint32_t layerMask) {
    auto& pw = Physics3D();
    return ToHit(Run(pw, [&](auto&&... world) { return physics::LineCast(world..., start, end, layerMask); }),
                 pw.Colliders(), hit);
}

bool Physics::BoxCast(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                      RaycastHit& hit, const glm::quat& orientation, float maxDistance, uint32_t layerMask) {
    auto& pw = Physics3D();
    // Obb takes the orientation before the half extents, unlike the parameter order here.
    const physics::Obb box{center, orientation, halfExtents};
    return ToHit(Run(pw,
                     [&](auto&&... world) {
                         return physics::BoxCast(world..., box, direction, maxDistance, layerMask);
                     }),
                 pw.Colliders(), hit);
}

size_t Physics::BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                           const glm::quat& orientation, float maxDistance, uint32_t layerMask,
                           std::vector<RaycastHit>& hits) {
    auto& pw = Physics3D();
    const physics::Obb box{center, orientation, halfExtents};
    // Scratch buffer owned by the world, so its capacity carries over between calls; the core
    // query replaces what it held.
    std::vector<physics::Hit>& raw = pw.RawHits();
    Run(pw, [&](auto&&... world) {
        return physics::BoxCastAll(world..., box, direction, maxDistance, raw, layerMask);
    });
    hits.resize(raw.size());
    // Each raw record converts to a filled optional, so ToHit writes every element and old
    // contents of hits do not survive.
    for (size_t i = 0; i < raw.size(); ++i) ToHit(raw[i], pw.Colliders(), hits[i]);
    return hits.size();
}

const std::vector<RaycastHit>& Physics::BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents,
                                                   const glm::vec3& direction, const glm::quat& orientation,
                                                   float maxDistance, uint32_t layerMask) {
    // This buffer is shared by all callers of this overload, so a second call changes the records
    // behind a reference returned earlier.
    std::vector<RaycastHit>& hits = Physics3D().HitRecords();
    BoxCastAll(center, halfExtents, direction, orientation, maxDistance, layerMask, hits);
    return hits;
}

bool Physics::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                         float maxDistance, uint32_t layerMask) {
    auto& pw = Physics3D();
    const physics::Sphere ball{origin, radius};
    return ToHit(Run(pw,
                     [&](auto&&... world) {
                         return physics::SphereCast(world..., ball, direction, maxDistance, layerMask);
                     }),
                 pw.Colliders(), hit);
}

bool Physics::CheckBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& orientation,
                       uint32_t layerMask) {
    const physics::Obb box{center, orientation, halfExtents};
    // Only a yes or no is needed, so the core result is returned without mapping an index to a
    // collider.
    return Run(Physics3D(), [&](auto&&... world) { return physics::OverlapBox(world..., box, layerMask); });
}

} // namespace engine
