#pragma once

#include "platform/object/component.h"

/// Switches a horn's light effect on; the light stays off from the first frame until then.
class Horn final : public engine::Component {
    SNAPFIT_OBJECT(Horn)
public:
    engine::Ref<engine::GameObject> fxLight;

    void Start() override;
    void SetActiveLight();
};
