#include "game/play/drop_feedback.h"

#include "game/play/input_controller.h"
#include "platform/camera/camera.h"
#include "platform/object/reflect.h"
#include "platform/time/reduced_motion.h"
#include "platform/time/time.h"
#include "platform/world/world.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace {
const glm::quat IDENTITY(1, 0, 0, 0);
constexpr float PI = 3.14159265358979f;
} // namespace

void DropFeedback::OnSnap() {
    if (!inputController) return;
    const InputController::DropInfo& drop = inputController->LastDrop();
    StartCoroutine(IeLand(drop.piece, drop.position, drop.glide));
}

void DropFeedback::OnRefuse() {
    if (!inputController) return;
    if (refusePuff) Spawn(*refusePuff, inputController->LastDrop().position);
}

void DropFeedback::Spawn(const engine::GameObject& effect, const glm::vec3& at) {
    glm::vec3 p = at;
    if (const engine::Camera* camera = engine::Camera::Main())
        p -= camera->GetTransform()->Forward() * towardCamera;
    engine::Instantiate(effect, p, IDENTITY);
}

engine::Routine DropFeedback::IeLand(engine::Ref<engine::Transform> piece, glm::vec3 slot, float glide) {
    // All of it waits for the glide's end, when the piece is handed to its model: until then
    // it is drawn over everything and would hide the burst, and the scale it returns to after
    // the punch must be the one it keeps there. The glide's last step and this routine run in
    // the same phase of a frame, in either order, so the hand-over is watched for rather than
    // the glide's time counted; a piece neither handed over nor gone by long after is left.
    for (float waited = 0; piece && !piece->Parent(); waited += engine::Time::DeltaTime()) {
        if (waited > glide + 1.0f) co_return;
        co_yield nullptr;
    }
    if (!piece) co_return; // the level went meanwhile
    // Heard and felt as it is seen: the click lands with the burst, not at the lift.
    onLand.Invoke();
    if (!piece) co_return; // a handler may have taken it
    if (snapBurst) Spawn(*snapBurst, slot);
    // With reduced motion the piece simply lands: the burst and the click say it is in.
    if (punchDuration <= 0 || engine::ReducedMotion::On()) co_return;
    const glm::vec3 rest = piece->LocalScale();
    for (float t = 0; t < punchDuration; t += engine::Time::DeltaTime()) {
        if (!piece) co_return;
        // Up and back down in one smooth arc.
        const float k = 1.0f + (punchScale - 1.0f) * std::sin(PI * t / punchDuration);
        piece->SetLocalScale(rest * k);
        co_yield nullptr;
    }
    if (piece) piece->SetLocalScale(rest);
}

SNAPFIT_REGISTER(DropFeedback, void) {
    t.Field("inputController", &DropFeedback::inputController)
        .Field("snapBurst", &DropFeedback::snapBurst)
        .Field("refusePuff", &DropFeedback::refusePuff)
        .Field("towardCamera", &DropFeedback::towardCamera, engine::FieldRange::Between(0, 100))
        .Field("punchScale", &DropFeedback::punchScale, engine::FieldRange::Between(1, 2))
        .Field("punchDuration", &DropFeedback::punchDuration, engine::FieldRange::Between(0, 2))
        .Field("onLand", &DropFeedback::onLand)
        .Method("OnSnap", &DropFeedback::OnSnap)
        .Method("OnRefuse", &DropFeedback::OnRefuse);
}
