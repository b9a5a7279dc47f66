#pragma once

#include "platform/object/component.h"

/// Removes its object 5 seconds after its first frame.
class Effect final : public engine::Component {
    SNAPFIT_OBJECT(Effect)
public:
    static constexpr float LIFETIME = 5.0f;
    void Start() override;
};
