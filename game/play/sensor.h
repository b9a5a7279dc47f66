#pragma once

#include "platform/base/layer_mask.h"
#include "platform/object/component.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

/// A configurable physics probe: each Scan runs one query of its type along the object's
/// forward axis and keeps what it found.
class Sensor final : public engine::Component {
    SNAPFIT_OBJECT(Sensor)
public:
    enum class Type : int32_t {
        LineCast = 0,
        BoxCast = 1,
        SphereCast = 2,
        CheckBox = 3,
        CurvedCast = 4,
        FullBoxCast = 5
    };

    engine::LayerMask hitMask;
    Type raycastType = Type::LineCast;
    /// Reach along the forward axis, in world units.
    float raycastLength = 1.0f;
    /// Full width and height of the box queries' cross-section; the sphere query's radius.
    float raycastThin = 1.0f;
    engine::Ref<engine::Transform> cachedTransform;
    // Curved query.
    int32_t resolution = 5;
    float arcAngle = 4.712389f; ///< radians
    float radius = 0.5f;
    // Box queries.
    bool customThinDimension = false;
    glm::vec2 thinDimension{0.0f};

    /// The hit of the last scan that produced one (all kinds but CheckBox).
    engine::RaycastHit info;
    /// Every hit of the last FullBoxCast scan, nearest first.
    std::vector<engine::RaycastHit> hits;

    bool Hit() const { return hit_; }
    /// Runs the query of raycastType; returns and records whether it found something.
    bool Scan();
    /// Whether the query of raycastType, run from `position` with the sensor's own turn, meets
    /// this one shape (layers aside): what a level's check asks of a piece dropped over a slot,
    /// before anything is in a world. A curved query is taken to reach.
    bool Reaches(const glm::vec3& position, const engine::physics::Shape& target) const;
    /// How much of the reach lies beyond the hit point; 0 without a hit.
    float Percent() const;
    /// Distance from the sensor to the hit point. Throws std::runtime_error without a hit.
    float DistanceFromStart() const;

    void Awake() override;

private:
    static constexpr int32_t boxSlices = 12;
    glm::vec3 BoxHalfExtents(float depth) const;
    bool hit_ = false;
};
