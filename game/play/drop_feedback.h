#pragma once

#include "platform/object/component.h"
#include "platform/object/method_binding.h"
#include "platform/object/ref.h"
#include "platform/routine/routine.h"

#include <glm/vec3.hpp>

class InputController;

/// What a drop looks like as it is decided: a piece that goes in lands with a short scale
/// punch (none with reduced motion) and a burst at its slot, and `onLand` (the scene's click and vibration)
/// goes out in that same frame; a refused piece leaves a puff where it vanished. Bound in the scene to the
/// drop's own events, so the look stays in data and the drop's timing is untouched.
class DropFeedback final : public engine::Component {
    SNAPFIT_OBJECT(DropFeedback)
public:
    engine::Ref<InputController> inputController;
    /// Effect templates spawned at the drop; each removes itself when done. Either may be unset.
    engine::Ref<engine::GameObject> snapBurst;
    engine::Ref<engine::GameObject> refusePuff;
    /// How far towards the camera an effect is spawned, so the model does not hide it.
    float towardCamera = 1.0f;
    /// The landed piece's scale at the punch's height (times its own), and the punch's length.
    float punchScale = 1.15f;
    float punchDuration = 0.2f;
    /// Called when an accepted piece has glided home, with the burst and the punch; not when
    /// the piece went during its glide (the level was torn down).
    engine::BoundEvent<> onLand;

    void OnSnap();
    void OnRefuse();

private:
    void Spawn(const engine::GameObject& effect, const glm::vec3& at);
    engine::Routine IeLand(engine::Ref<engine::Transform> piece, glm::vec3 slot, float glide);
};
