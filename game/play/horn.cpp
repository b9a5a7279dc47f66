/*
 * Hides the light at Start, then swells and shrinks it once SetActiveLight shows it; lit_ restarts
 * there, so each blast begins at scale 1.
 */
#include "game/play/horn.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/time/time.h"

#include <cmath>
#include <numbers>

void Horn::Start() { fxLight->SetActive(false); }

void Horn::Update() {
    if (!fxLight || !fxLight->ActiveSelf()) return;
    lit_ += engine::Time::DeltaTime();
    // One cycle takes 0.4 s: 1.18 at 0.1 s, 0.82 at 0.3 s.
    const float k = 1.0f + PULSE_DEPTH * std::sin(2.0f * std::numbers::pi_v<float> * PULSE_HZ * lit_);
    fxLight->GetTransform()->SetLocalScale(glm::vec3(k));
}

void Horn::SetActiveLight() {
    lit_ = 0;
    fxLight->SetActive(true);
}

SNAPFIT_REGISTER(Horn, void) {
    t.Field("fxLight", &Horn::fxLight).Required().Method("SetActiveLight", &Horn::SetActiveLight);
}
