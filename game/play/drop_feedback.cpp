#include "game/play/drop_feedback.h"

#include "game/play/input_controller.h"
#include "platform/object/reflect.h"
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
    if (snapBurst) engine::Instantiate(*snapBurst, drop.position, IDENTITY);
    if (drop.piece && punchDuration > 0) StartCoroutine(IePunch(drop.piece, drop.glide));
}

void DropFeedback::OnRefuse() {
    if (!inputController) return;
    if (refusePuff) engine::Instantiate(*refusePuff, inputController->LastDrop().position, IDENTITY);
}

engine::Routine DropFeedback::IePunch(engine::Ref<engine::Transform> piece, float glide) {
    // The punch starts once the glide has ended and the piece has been handed to its model,
    // so the scale it returns to is the one it keeps there.
    const engine::WaitForSeconds landing(glide);
    co_yield landing;
    co_yield nullptr;
    if (!piece) co_return;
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
        .Field("punchScale", &DropFeedback::punchScale, engine::FieldRange::Between(1, 2))
        .Field("punchDuration", &DropFeedback::punchDuration, engine::FieldRange::Between(0, 2))
        .Method("OnSnap", &DropFeedback::OnSnap)
        .Method("OnRefuse", &DropFeedback::OnRefuse);
}
