#include "platform/physics/collider.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"

#include <algorithm>

namespace engine {
namespace {

physics::Pose PoseOf(const Transform& t) { return {t.Position(), t.Rotation(), t.LossyScale()}; }

PhysicsWorld& Physics3D() { return World::Current().Service<PhysicsWorld>(); }

bool ToHit(const std::optional<physics::Hit>& h, const std::vector<Collider*>& colliders, RaycastHit& out) {
    if (!h) return false;
    out.point = h->point;
    out.normal = h->normal;
    out.distance = h->distance;
    out.collider = colliders[h->colliderIndex];
    return true;
}

} // namespace

Rigidbody* Collider::AttachedRigidbody() const { return GetGameObject()->GetComponentInParent<Rigidbody>(); }

void Collider::OnEnable() { GetGameObject()->GetWorld()->Service<PhysicsWorld>().Add(*this); }

void Collider::OnDisable() {
    if (auto* pw = GetGameObject()->GetWorld()->GetSystem<PhysicsWorld>()) pw->Remove(*this);
}

physics::Collider BoxCollider::WorldShape() const {
    auto shape = physics::Collider::MakeBox(physics::WorldBox(PoseOf(*GetTransform()), center, size));
    shape.layer = static_cast<uint32_t>(GetGameObject()->layer);
    shape.isTrigger = isTrigger;
    return shape;
}

physics::Collider SphereCollider::WorldShape() const {
    auto shape = physics::Collider::MakeSphere(physics::WorldSphere(PoseOf(*GetTransform()), center, radius));
    shape.layer = static_cast<uint32_t>(GetGameObject()->layer);
    shape.isTrigger = isTrigger;
    return shape;
}

void PhysicsWorld::Add(Collider& c) {
    if (std::find(colliders_.begin(), colliders_.end(), &c) == colliders_.end()) colliders_.push_back(&c);
}

void PhysicsWorld::Remove(Collider& c) {
    std::erase(colliders_, &c);
    const int id = c.GetInstanceID();
    std::erase_if(touching_, [id](const Pair& p) { return p.a == id || p.b == id; });
}

const std::vector<physics::Collider>& PhysicsWorld::Shapes() {
    shapes_.resize(colliders_.size());
    for (size_t i = 0; i < colliders_.size(); ++i) shapes_[i] = colliders_[i]->WorldShape();
    return shapes_;
}

void PhysicsWorld::OnPhysics() {
    // Find the pairs that touch now; a contact begins for a pair that did not touch at the
    // previous step. A pair needs a trigger and a body on either side.
    const auto& shapes = Shapes();
    nowTouching_.clear();
    const size_t n = colliders_.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            Collider* a = colliders_[i];
            Collider* b = colliders_[j];
            if (!a->isTrigger && !b->isTrigger) continue;
            if (a->GetGameObject() == b->GetGameObject()) continue;
            if (!a->AttachedRigidbody() && !b->AttachedRigidbody()) continue;
            if (!physics::Overlaps(shapes[i], shapes[j])) continue;
            const int ia = a->GetInstanceID(), ib = b->GetInstanceID();
            nowTouching_.push_back({std::min(ia, ib), std::max(ia, ib)});
        }
    }
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> begun;
    for (const Pair& p : nowTouching_)
        if (std::find(touching_.begin(), touching_.end(), p) == touching_.end()) {
            Collider* a = nullptr;
            Collider* b = nullptr;
            for (Collider* c : colliders_) {
                if (c->GetInstanceID() == p.a) a = c;
                if (c->GetInstanceID() == p.b) b = c;
            }
            begun.push_back({a, b});
        }
    touching_.swap(nowTouching_);
    // Hooks run after the walk: they may move, enable or destroy colliders.
    for (auto& [a, b] : begun) {
        for (auto [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
            if (!self || !other) continue;
            auto components = self->GetGameObject()->Components();
            for (auto& c : components)
                if (!c->IsDestroyed() && c->IsActiveAndEnabled()) c->OnTriggerEnter(other.Get());
        }
    }
}

bool Physics::Linecast(const glm::vec3& start, const glm::vec3& end, RaycastHit& hit, uint32_t layerMask) {
    auto& pw = Physics3D();
    return ToHit(physics::LineCast(pw.Shapes(), start, end, layerMask), pw.Colliders(), hit);
}

bool Physics::BoxCast(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                      RaycastHit& hit, const glm::quat& orientation, float maxDistance, uint32_t layerMask) {
    auto& pw = Physics3D();
    return ToHit(
        physics::BoxCast(pw.Shapes(), {center, orientation, halfExtents}, direction, maxDistance, layerMask),
        pw.Colliders(), hit);
}

std::vector<RaycastHit> Physics::BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents,
                                            const glm::vec3& direction, const glm::quat& orientation,
                                            float maxDistance, uint32_t layerMask) {
    auto& pw = Physics3D();
    std::vector<physics::Hit> raw;
    physics::BoxCastAll(pw.Shapes(), {center, orientation, halfExtents}, direction, maxDistance, raw,
                        layerMask);
    std::vector<RaycastHit> out(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) ToHit(raw[i], pw.Colliders(), out[i]);
    return out;
}

bool Physics::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                         float maxDistance, uint32_t layerMask) {
    auto& pw = Physics3D();
    return ToHit(physics::SphereCast(pw.Shapes(), {origin, radius}, direction, maxDistance, layerMask),
                 pw.Colliders(), hit);
}

bool Physics::CheckBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& orientation,
                       uint32_t layerMask) {
    return physics::OverlapBox(Physics3D().Shapes(), {center, orientation, halfExtents}, layerMask);
}

SNAPFIT_REGISTER(BoxCollider, void) {
    t.Field("isTrigger", &BoxCollider::isTrigger)
        .Field("center", &BoxCollider::center)
        .Field("size", &BoxCollider::size);
}

SNAPFIT_REGISTER(SphereCollider, void) {
    t.Field("isTrigger", &SphereCollider::isTrigger)
        .Field("center", &SphereCollider::center)
        .Field("radius", &SphereCollider::radius);
}

SNAPFIT_REGISTER(Rigidbody, void) {
    t.Field("isKinematic", &Rigidbody::isKinematic).Field("useGravity", &Rigidbody::useGravity);
}

} // namespace engine
