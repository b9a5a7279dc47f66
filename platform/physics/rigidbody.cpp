#include "platform/physics/rigidbody.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/physics/physics_world.h"

namespace engine {

void Rigidbody::Awake() { GetGameObject()->GetWorld()->Service<PhysicsWorld>().BodiesChanged(); }

void Rigidbody::OnDestroy() {
    // A world being torn down may have let its physics go already.
    if (auto* pw = GetGameObject()->GetWorld()->GetSystem<PhysicsWorld>()) pw->BodiesChanged();
}

SNAPFIT_REGISTER(Rigidbody, void) {
    t.Field("isKinematic", &Rigidbody::isKinematic).Field("useGravity", &Rigidbody::useGravity);
}

} // namespace engine
