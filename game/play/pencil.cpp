/*
 * Aims in SetInfo, then flies along the stored direction frame by frame until the removal
 * scheduled in Start.
 */
#include "game/play/pencil.h"

#include "platform/object/reflect.h"
#include "platform/time/time.h"
#include "platform/world/world.h"

void Pencil::SetInfo(const glm::vec3& rotate) {
    GetTransform()->SetLocalEulerAngles(rotate);
    // Read after the rotation is set; turning the object later does not bend the flight.
    moveDir = GetTransform()->Forward();
}

void Pencil::Start() { engine::Destroy(GetGameObject(), LIFETIME); }

void Pencil::Update() {
    engine::Transform* t = GetTransform();
    t->SetPosition(t->Position() + moveDir * speed * engine::Time::DeltaTime());
}

SNAPFIT_REGISTER(Pencil, void) { t.Field("speed", &Pencil::speed); }
