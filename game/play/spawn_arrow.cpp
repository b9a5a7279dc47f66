#include "game/play/spawn_arrow.h"

#include "core/utils/wait_utils.h"
#include "platform/object/reflect.h"
#include "platform/time/time.h"
#include "platform/world/world.h"

using Orvel::Core::Runtime::Utils::WaitUtils;

void Human::SetAnim() { animator->SetTrigger("Run"); }

void SpawnArrow::RunSpawnPencil() {
    jobSpawn = engine::Job::Make(this, IeSpawnSpencill());
    jobSpawn->Start();
}

void SpawnArrow::Stop() {
    if (jobSpawn) jobSpawn->Kill();
}

engine::Routine SpawnArrow::IeSpawnSpencill() {
    for (;;) {
        SpawnPencil();
        co_yield WaitUtils::Wait0p4Sec;
    }
}

void SpawnArrow::SpawnPencil() {
    engine::GameObject* pencil = engine::Instantiate(*spencil, posSpawn->Position(), glm::quat(1, 0, 0, 0));
    pencil->GetComponent<Pencil>()->SetInfo(posSpawn->EulerAngles());
    engine::Transform* t = pencil->GetTransform();
    t->SetPosition(t->Position() + engine::Random::InsideUnitSphere() / 1.1f);
}

void Pencil::SetInfo(const glm::vec3& rotate) {
    GetTransform()->SetLocalEulerAngles(rotate);
    moveDir = GetTransform()->Forward();
}

void Pencil::Start() { engine::Destroy(GetGameObject(), LIFETIME); }

void Pencil::Update() {
    engine::Transform* t = GetTransform();
    t->SetPosition(t->Position() + moveDir * speed * engine::Time::DeltaTime());
}

void PenncilChild::Start() {
    human = engine::FindObjectOfType<Human>();
    engine::Destroy(GetGameObject(), LIFETIME);
}

void PenncilChild::OnTriggerEnter(engine::Collider* other) {
    if (other->GetGameObject()->tag != "Shield") return;
    job = engine::Job::Make(this, IeSetParentNull(other));
    job->Start();
}

void PenncilChild::OnDisable() {
    if (job) job->Kill();
}

engine::Routine PenncilChild::IeSetParentNull(engine::Ref<engine::Collider> other) {
    if (sensor->Scan()) {
        engine::GameObject* effect = engine::Instantiate(*fx, sensor->info.point, glm::quat(1, 0, 0, 0));
        effect->GetTransform()->SetLocalEulerAngles(fx->GetTransform()->LocalEulerAngles());
        if (human) human->SetAnim();
    }
    static const engine::WaitForSeconds stickDelay(STICK_DELAY);
    co_yield stickDelay;
    GetTransform()->SetParent(nullptr, true);
    co_yield WaitUtils::WaitForFrame;
    // The shield may have gone with its level in the meantime.
    if (other) GetTransform()->SetParent(other->GetTransform(), true);
}

SNAPFIT_REGISTER(Human, void) { t.Field("animator", &Human::animator).Method("SetAnim", &Human::SetAnim); }

SNAPFIT_REGISTER(SpawnArrow, void) {
    t.Field("spencil", &SpawnArrow::spencil)
        .Field("posSpawn", &SpawnArrow::posSpawn)
        .Method("RunSpawnPencil", &SpawnArrow::RunSpawnPencil)
        .Method("Stop", &SpawnArrow::Stop);
}

SNAPFIT_REGISTER(Pencil, void) { t.Field("speed", &Pencil::speed); }

SNAPFIT_REGISTER(PenncilChild, void) {
    t.Field("fx", &PenncilChild::fx).Field("sensor", &PenncilChild::sensor);
}
