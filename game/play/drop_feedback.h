#pragma once

#include "platform/object/component.h"
#include "platform/object/ref.h"
#include "platform/routine/routine.h"

#include <glm/vec3.hpp>

class InputController;

/// What a drop looks like as it is decided: a piece that goes in lands with a short scale
/// punch and a burst at its slot; a refused piece leaves a puff where it vanished. Bound in
/// the scene to the drop's own events, so the look stays in data and the drop's timing is
/// untouched.
class DropFeedback final : public engine::Component {
    SNAPFIT_OBJECT(DropFeedback)
public:
    engine::Ref<InputController> inputController;
    /// Effect templates spawned at the drop; each removes itself when done. Either may be unset.
    engine::Ref<engine::GameObject> snapBurst;
    engine::Ref<engine::GameObject> refusePuff;
    /// The landed piece's scale at the punch's height (times its own), and the punch's length.
    float punchScale = 1.15f;
    float punchDuration = 0.2f;

    void OnSnap();
    void OnRefuse();

private:
    engine::Routine IePunch(engine::Ref<engine::Transform> piece, float glide);
};
