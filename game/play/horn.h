#pragma once

#include "platform/object/component.h"

/// Switches a horn's light effect on; the light stays off from the first frame until then.
/// While on, the light pulses in size so the blast reads as sound rather than a lamp.
class Horn final : public engine::Component {
    SNAPFIT_OBJECT(Horn)
public:
    static constexpr float PULSE_HZ = 2.5f;
    static constexpr float PULSE_DEPTH = 0.18f;

    engine::Ref<engine::GameObject> fxLight;

    void Start() override;
    void Update() override;
    void SetActiveLight();

private:
    float lit_ = 0; // seconds since the light came on
};
