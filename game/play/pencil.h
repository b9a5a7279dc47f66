#pragma once

#include "platform/object/component.h"

#include <glm/vec3.hpp>

/// On the pencil's root: flies it straight ahead. A pencil body lives 3 s, like its tip, so a
/// long volley does not pile up bodies that have left the screen.
class Pencil final : public engine::Component {
    SNAPFIT_OBJECT(Pencil)
public:
    static constexpr float LIFETIME = 3.0f;
    float speed = 0;

    /// The Euler angles (degrees) become the local rotation; the flight direction is the
    /// resulting forward axis.
    void SetInfo(const glm::vec3& rotate);
    void Start() override;
    void Update() override;
    glm::vec3 MoveDir() const { return moveDir; }

private:
    glm::vec3 moveDir{0, 0, 1};
};
