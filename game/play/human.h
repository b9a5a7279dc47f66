#pragma once

#include "platform/anim/animator.h"
#include "platform/object/component.h"

/// The figure beside the pencil box: runs when a pencil tip strikes its shield.
class Human final : public engine::Component {
    SNAPFIT_OBJECT(Human)
public:
    engine::Ref<engine::Animator> animator;
    void SetAnim();
};
