#pragma once

#include "platform/physics/aabb_tree.h"
#include "platform/physics/collider.h"
#include "platform/physics/geometry.h"
#include "platform/physics/raycast_hit.h"
#include "platform/world/world.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

/// The world's colliders, their world shapes and broad phase, and the physics step of the
/// frame, where trigger contacts begin.
///
/// A collider's world shape is built once and kept until its transform (or an ancestor's)
/// changes, or its centre, size, trigger flag or object layer differ from what it was built
/// with; while no transform anywhere changed, a query looks at nothing but a counter. Field
/// edits with no transform change are found at the next such change, the next physics step
/// or when a collider comes or goes. The step looks again only at the pairs of colliders
/// built since the previous one; the others keep their contacts.
///
/// A collider whose world shape is not finite (a NaN or infinite position, rotation, scale or
/// size set from code) is kept out of the tree, the queries and the trigger contacts, with one
/// warning naming its object, until a rebuild finds it finite again.
class PhysicsWorld final : public WorldSystem {
public:
    /// From this many colliders the queries walk the tree; below it a plain loop is faster.
    static constexpr size_t TREE_FROM = 128;
    /// The trigger step walks the tree against itself when more than one collider in this many
    /// is a trigger, and runs a query per trigger otherwise.
    static constexpr size_t PAIR_WALK_BELOW_ONE_IN = 8;
    /// While at most one collider in this many changed since the last step (and no body came
    /// or went), the step looks again only at the pairs of those that changed: every other
    /// pair keeps what it was.
    static constexpr size_t PAIRS_OF_CHANGED_UP_TO_ONE_IN = 4;

    void Add(Collider& c);
    void Remove(Collider& c);
    size_t Count() const { return colliders_.size(); }

    /// Shapes of the current colliders, indexed like Colliders(), brought up to date.
    std::span<const physics::Shape> Shapes() {
        Sync();
        return shapes_;
    }
    /// The broad phase over Shapes(): one leaf per collider, holding its index.
    const physics::AabbTree& Tree() {
        Sync();
        return tree_;
    }
    /// The tree when the queries should use it, else null.
    const physics::AabbTree* QueryTree() {
        Sync();
        return colliders_.size() >= TREE_FROM ? &tree_ : nullptr;
    }
    const std::vector<Collider*>& Colliders() const { return colliders_; }
    /// How many world shapes were built since the world began (for tests and benchmarks).
    uint64_t ShapeBuilds() const { return shapeBuilds_; }
    /// Colliders kept out now because their world shape is not finite.
    size_t NonFiniteCount() const { return nonFinite_; }

    /// The first fault between the colliders and the tree, or empty: each included collider
    /// has a leaf that names its place and whose fat box holds its shape, no other collider
    /// has one, and the tree itself is sound (AabbTree::Fault). Checked after each rebuild
    /// with SNAPFIT_VALIDATE_TREES.
    std::string Fault();

    /// Buffers reused by the queries that return several hits.
    std::vector<physics::Hit>& RawHits() { return rawHits_; }
    std::vector<RaycastHit>& HitRecords() { return hitRecords_; }

    /// A body came or went (a rigidbody woke or was destroyed): the next step looks at every
    /// pair again, since a body changes the contacts of colliders that did not move.
    void BodiesChanged() { ++bodyChanges_; }

    void OnPhysics() override;

private:
    struct Built {
        const Transform* transform = nullptr;
        uint32_t transformChanges = 0;
        glm::vec3 center{0.0f};
        glm::vec3 extent{0.0f};
        int layer = 0;
        bool isTrigger = false;
        bool fresh = true;      // never built
        bool nonFinite = false; // kept out of the tree and the queries
        int leaf = physics::AabbTree::NONE;
    };
    struct Pair {
        int a, b; // instance ids, a < b
        auto operator<=>(const Pair&) const = default;
    };
    struct Contact {
        uint32_t i, j; // collider indices, i < j
        auto operator<=>(const Contact&) const = default;
    };

    void Sync();
    void Build(size_t i);
    std::string FaultNow() const;
    bool HasBody(uint32_t i);
    // The pairs that touch now, in index order, into nowTouching_: from every pair, or only
    // from the pairs of the colliders in changed_ (the rest keep their state in touching_).
    void FindAllContacts();
    void FindContactsOfChanged();
    void KeepTouching(const physics::Aabb& query, uint32_t i, uint32_t j);

    std::vector<Collider*> colliders_;
    std::vector<physics::Shape> shapes_;
    std::vector<Built> built_;
    std::vector<uint8_t> changedSinceStep_; // per collider: built again since the last step
    physics::AabbTree tree_;
    bool synced_ = false;
    uint64_t syncedEpoch_ = 0;
    uint64_t shapeBuilds_ = 0;
    size_t nonFinite_ = 0;

    std::vector<physics::Hit> rawHits_;
    std::vector<RaycastHit> hitRecords_;

    uint64_t bodyChanges_ = 0;
    uint64_t bodyChangesSeen_ = 0;
    bool stepped_ = false;

    // The step's working lists, kept so a steady step allocates nothing.
    std::vector<uint32_t> changed_; // indices, ascending
    std::vector<int> changedIds_;   // their instance ids, sorted
    std::vector<Contact> candidates_;
    std::vector<Contact> nowTouching_;
    std::vector<Pair> touching_; // sorted
    std::vector<Pair> nowPairs_;
    std::vector<Pair> merged_;
    std::vector<int8_t> body_; // per collider: -1 not yet known, 0 none, 1 has a body
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> begun_;
    std::vector<std::shared_ptr<Component>> receivers_;
};

} // namespace engine
