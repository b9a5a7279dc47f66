#pragma once

#include "platform/object/component.h"

/// Removes its object `lifetime` seconds (5 unless set) after its first frame.
class Effect final : public engine::Component {
    SNAPFIT_OBJECT(Effect)
public:
    static constexpr float LIFETIME = 5.0f;
    float lifetime = LIFETIME;
    void Start() override;
};
