#include "platform/physics/physics_world.h"

#include "platform/log/log.h"
#include "platform/object/game_object.h"
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace engine {
namespace {

bool touch(const physics::Aabb& p, const physics::Aabb& q) {
    return p.min.x <= q.max.x && q.min.x <= p.max.x && p.min.y <= q.max.y && q.min.y <= p.max.y &&
           p.min.z <= q.max.z && q.min.z <= p.max.z;
}

// Tight bounds padded like the queries', so rounding in the float boxes cannot hide a touch that
// the exact test would find.
physics::Aabb padded(const physics::Aabb& b) {
    const glm::vec3 pad = 1e-5f * (glm::vec3(1.0f) + glm::abs(b.min) + glm::abs(b.max));
    return {b.min - pad, b.max + pad};
}

// Every shape's bounds are made from its centre, rotation and size, so a NaN or infinity in
// any of them shows in the bounds or the bounding radius (or overflows into them).
bool finite(const physics::Shape& s) {
    const physics::Aabb& b = s.Bounds();
    for (int axis = 0; axis < 3; ++axis)
        if (!std::isfinite(b.min[axis]) || !std::isfinite(b.max[axis])) return false;
    return std::isfinite(s.BoundingRadius());
}

// What a kept-out collider's place holds: a shape on no layer, which no query considers.
physics::Shape outsideEveryQuery() {
    physics::Shape s;
    s.layer = physics::LAYER_COUNT;
    return s;
}

} // namespace

void PhysicsWorld::Add(Collider& c) {
    if (std::find(colliders_.begin(), colliders_.end(), &c) != colliders_.end()) return;
    colliders_.push_back(&c);
    changedSinceStep_.push_back(1);
    shapes_.emplace_back();
    Built b;
    b.transform = c.GetTransform();
    built_.push_back(b);
    synced_ = false;
}

void PhysicsWorld::Remove(Collider& c) {
    const auto it = std::find(colliders_.begin(), colliders_.end(), &c);
    if (it != colliders_.end()) {
        const size_t at = static_cast<size_t>(it - colliders_.begin());
        if (built_[at].leaf != physics::AabbTree::NONE) tree_.Remove(built_[at].leaf);
        if (built_[at].nonFinite) --nonFinite_;
        colliders_.erase(it);
        changedSinceStep_.erase(changedSinceStep_.begin() + static_cast<std::ptrdiff_t>(at));
        shapes_.erase(shapes_.begin() + static_cast<std::ptrdiff_t>(at));
        built_.erase(built_.begin() + static_cast<std::ptrdiff_t>(at));
        // Later colliders moved down one place; their leaves name them by place.
        for (size_t i = at; i < built_.size(); ++i)
            if (built_[i].leaf != physics::AabbTree::NONE)
                tree_.SetValue(built_[i].leaf, static_cast<uint32_t>(i));
    }
    const int id = c.GetInstanceID();
    std::erase_if(touching_, [id](const Pair& p) { return p.a == id || p.b == id; });
}

void PhysicsWorld::Build(size_t i) {
    const Collider& c = *colliders_[i];
    Built& b = built_[i];
    shapes_[i] = c.WorldShape();
    ++shapeBuilds_;
    b.transformChanges = b.transform->ChangeCount();
    b.center = c.center;
    b.extent = c.Extent();
    b.layer = c.GetGameObject()->layer;
    b.isTrigger = c.isTrigger;
    b.fresh = false;
    changedSinceStep_[i] = 1;
    if (!finite(shapes_[i])) {
        if (b.leaf != physics::AabbTree::NONE) tree_.Remove(b.leaf);
        b.leaf = physics::AabbTree::NONE;
        shapes_[i] = outsideEveryQuery();
        if (!b.nonFinite) {
            b.nonFinite = true;
            ++nonFinite_;
            Log::Warning("physics: the collider on \"" + PrintableText(c.GetGameObject()->GetName()) +
                         "\" is not finite (a NaN or infinite position, rotation, scale or size); it takes "
                         "no part in queries or contacts until it is finite again");
        }
        return;
    }
    if (b.nonFinite) {
        b.nonFinite = false;
        --nonFinite_;
    }
    if (b.leaf == physics::AabbTree::NONE) {
        b.leaf = tree_.Insert(shapes_[i].Bounds(), static_cast<uint32_t>(i));
    } else {
        tree_.Update(b.leaf, shapes_[i].Bounds());
    }
}

void PhysicsWorld::Sync() {
    const uint64_t epoch = Transform::ChangeEpoch();
    if (synced_ && epoch == syncedEpoch_) return;
    for (size_t i = 0; i < colliders_.size(); ++i) {
        const Collider& c = *colliders_[i];
        const Built& b = built_[i];
        if (b.fresh || b.transformChanges != b.transform->ChangeCount() || b.center != c.center ||
            b.extent != c.Extent() || b.isTrigger != c.isTrigger || b.layer != c.GetGameObject()->layer)
            Build(i);
    }
    // Leaves inserted one at a time make a looser tree than one built over all of them; once
    // as many were added as half the tree, it is built again (after a scene loads). Leaves
    // that move are left to insertion: they are few, and rebuilding for them would cost more
    // than it saves.
    if (tree_.InsertsSinceRebuild() * 2 > tree_.LeafCount()) {
        tree_.Rebuild();
#ifdef SNAPFIT_VALIDATE_TREES
        const std::string fault = FaultNow();
        SNAPFIT_ASSERT(fault.empty(),
                       ("the physics world's tree disagrees with its colliders: " + fault).c_str());
#endif
    }
    syncedEpoch_ = epoch;
    synced_ = true;
}

std::string PhysicsWorld::Fault() {
    Sync();
    return FaultNow();
}

std::string PhysicsWorld::FaultNow() const {
    size_t included = 0;
    for (size_t i = 0; i < colliders_.size(); ++i) {
        const Built& b = built_[i];
        const std::string which = "collider " + std::to_string(i) + " (\"" +
                                  PrintableText(colliders_[i]->GetGameObject()->GetName()) + "\")";
        if (b.nonFinite) {
            if (b.leaf != physics::AabbTree::NONE) return which + " is not finite but has a leaf";
            continue;
        }
        ++included;
        if (b.leaf == physics::AabbTree::NONE) return which + " has no leaf";
        if (tree_.Value(b.leaf) != i)
            return which + "'s leaf names collider " + std::to_string(tree_.Value(b.leaf));
        const physics::Aabb& fat = tree_.FatBounds(b.leaf);
        const physics::Aabb& tight = shapes_[i].Bounds();
        if (!glm::all(glm::lessThanEqual(fat.min, tight.min)) ||
            !glm::all(glm::lessThanEqual(tight.max, fat.max)))
            return which + "'s leaf does not hold its shape";
    }
    if (tree_.LeafCount() != included)
        return "the tree has " + std::to_string(tree_.LeafCount()) + " leaves for " +
               std::to_string(included) + " colliders";
    return tree_.Fault();
}

bool PhysicsWorld::HasBody(uint32_t i) {
    int8_t& known = body_[i];
    if (known < 0) known = colliders_[i]->AttachedRigidbody() ? 1 : 0;
    return known != 0;
}

void PhysicsWorld::KeepTouching(const physics::Aabb& query, uint32_t i, uint32_t j) {
    if (!colliders_[i]->isTrigger && !colliders_[j]->isTrigger) return;
    if (!touch(query, shapes_[j].Bounds())) return;
    candidates_.push_back({std::min(i, j), std::max(i, j)});
}

void PhysicsWorld::FindAllContacts() {
    // Candidates come from the tree and are then taken in the order of a loop over every pair,
    // so contacts begin in the same order whatever the tree looks like.
    const size_t n = colliders_.size();
    size_t triggers = 0;
    for (const Collider* c : colliders_) triggers += c->isTrigger ? 1 : 0;
    if (triggers * PAIR_WALK_BELOW_ONE_IN > n) {
        // Many triggers: one walk of the tree against itself.
        tree_.QueryPairs(touch,
                         [&](uint32_t i, uint32_t j) { KeepTouching(padded(shapes_[i].Bounds()), i, j); });
    } else {
        // A few triggers: a query for each.
        for (uint32_t i = 0; i < n; ++i) {
            if (!colliders_[i]->isTrigger || built_[i].nonFinite) continue;
            const physics::Aabb query = padded(shapes_[i].Bounds());
            tree_.Query([&](const physics::Aabb& box) { return touch(box, query); },
                        [&](uint32_t j) {
                            // A pair of triggers is met from both ends; keep it once.
                            if (j == i || (colliders_[j]->isTrigger && j < i)) return;
                            KeepTouching(query, i, j);
                        });
        }
    }
}

void PhysicsWorld::FindContactsOfChanged() {
    for (const uint32_t i : changed_) {
        if (built_[i].nonFinite) continue; // its place holds no shape to look around
        const physics::Aabb query = padded(shapes_[i].Bounds());
        tree_.Query([&](const physics::Aabb& box) { return touch(box, query); },
                    [&](uint32_t j) {
                        // A pair of two changed colliders is met from both ends; keep it once.
                        if (j == i || (changedSinceStep_[j] != 0 && j < i)) return;
                        KeepTouching(query, i, j);
                    });
    }
}

void PhysicsWorld::OnPhysics() {
    // Field edits that moved nothing are caught here at the latest.
    synced_ = false;
    Sync();
    // Find the pairs that touch now; a contact begins for a pair that did not touch at the
    // previous step. A pair needs a trigger and a body on either side.
    const size_t n = colliders_.size();
    changed_.clear();
    for (uint32_t i = 0; i < n; ++i)
        if (changedSinceStep_[i] != 0) changed_.push_back(i);
    // A pair of colliders that were not built again since the last step has the same shapes
    // and trigger flags as then; with no body come or gone, it touches as it did.
    const bool onlyChanged =
        stepped_ && bodyChanges_ == bodyChangesSeen_ && changed_.size() * PAIRS_OF_CHANGED_UP_TO_ONE_IN <= n;
    candidates_.clear();
    if (onlyChanged) {
        FindContactsOfChanged();
    } else {
        FindAllContacts();
    }
    stepped_ = true;
    bodyChangesSeen_ = bodyChanges_;
    std::sort(candidates_.begin(), candidates_.end());
    body_.assign(n, -1);
    nowTouching_.clear();
    for (const Contact& k : candidates_) {
        Collider* a = colliders_[k.i];
        Collider* b = colliders_[k.j];
        if (a->GetGameObject() == b->GetGameObject()) continue;
        if (!HasBody(k.i) && !HasBody(k.j)) continue;
        if (!physics::Overlaps(shapes_[k.i], shapes_[k.j])) continue;
        nowTouching_.push_back(k);
    }
    begun_.clear();
    nowPairs_.clear();
    for (const Contact& k : nowTouching_) {
        Collider* a = colliders_[k.i];
        Collider* b = colliders_[k.j];
        const int ia = a->GetInstanceID(), ib = b->GetInstanceID();
        const Pair p{std::min(ia, ib), std::max(ia, ib)};
        nowPairs_.push_back(p);
        if (!std::binary_search(touching_.begin(), touching_.end(), p)) {
            // In instance-id order, as the pair is recorded.
            if (ia < ib) {
                begun_.push_back({a, b});
            } else {
                begun_.push_back({b, a});
            }
        }
    }
    std::sort(nowPairs_.begin(), nowPairs_.end());
    if (onlyChanged) {
        // The changed colliders' pairs are replaced by what was found now; the rest stay.
        changedIds_.clear();
        for (const uint32_t i : changed_) changedIds_.push_back(colliders_[i]->GetInstanceID());
        std::sort(changedIds_.begin(), changedIds_.end());
        auto isChanged = [&](int id) {
            return std::binary_search(changedIds_.begin(), changedIds_.end(), id);
        };
        std::erase_if(touching_, [&](const Pair& p) { return isChanged(p.a) || isChanged(p.b); });
        merged_.clear();
        std::merge(touching_.begin(), touching_.end(), nowPairs_.begin(), nowPairs_.end(),
                   std::back_inserter(merged_));
        touching_.swap(merged_);
    } else {
        touching_.swap(nowPairs_);
    }
    for (const uint32_t i : changed_) changedSinceStep_[i] = 0;
    // Hooks run after the walk: they may move, enable or destroy colliders (and so change
    // the lists above, but not begun_, which nothing else touches).
    for (size_t e = 0; e < begun_.size(); ++e) {
        const Ref<Collider> a = begun_[e].first;
        const Ref<Collider> b = begun_[e].second;
        for (auto [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
            if (!self || !other) continue;
            // A copy: hooks may add or remove components.
            receivers_ = self->GetGameObject()->Components();
            for (auto& c : receivers_)
                if (!c->IsDestroyed() && c->IsActiveAndEnabled()) c->OnTriggerEnter(other.Get());
        }
    }
    begun_.clear();
    receivers_.clear();
}

} // namespace engine
