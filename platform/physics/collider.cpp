/*
 * Turns box and sphere colliders into world-space shapes and enters or removes them from the
 * world's PhysicsWorld as they are enabled and disabled. Shapes are built afresh from the
 * transform on each call, so nothing here needs invalidating when an object moves.
 */
#include "platform/physics/collider.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"

namespace engine {
namespace {

physics::Pose PoseOf(const Transform& t) { return {t.Position(), t.Rotation(), t.LossyScale()}; }

} // namespace

// Looked up on each call rather than stored, so the answer follows reparenting.
Rigidbody* Collider::AttachedRigidbody() const { return GetGameObject()->GetComponentInParent<Rigidbody>(); }

void Collider::OnEnable() { GetGameObject()->GetWorld()->Service<PhysicsWorld>().Add(*this); }

void Collider::OnDisable() {
    // Removal is skipped when the lookup yields null.
    if (auto* pw = GetGameObject()->GetWorld()->GetSystem<PhysicsWorld>()) pw->Remove(*this);
}

physics::Shape BoxCollider::WorldShape() const {
    auto shape = physics::Shape::MakeBox(physics::WorldBox(PoseOf(*GetTransform()), center, size));
    // The factory is given geometry only, so layer and trigger flag are copied on afterwards.
    shape.layer = static_cast<uint32_t>(GetGameObject()->layer);
    shape.isTrigger = isTrigger;
    return shape;
}

physics::Shape SphereCollider::WorldShape() const {
    auto shape = physics::Shape::MakeSphere(physics::WorldSphere(PoseOf(*GetTransform()), center, radius));
    shape.layer = static_cast<uint32_t>(GetGameObject()->layer);
    shape.isTrigger = isTrigger;
    return shape;
}

// isTrigger and center are declared in Collider but listed by both concrete types.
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

} // namespace engine
