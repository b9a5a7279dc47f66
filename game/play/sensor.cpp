/*
 * Turns the sensor's pose and settings into one physics query per Scan and measures from what it
 * found. Awake caches the transform that Scan, Percent and DistanceFromStart read, so it has to
 * run before them. Scan resets hit_ each time but leaves info alone on a miss, which is why the
 * two measuring methods test hit_ first. Reaches repeats the straight queries' geometry against a
 * single shape without touching that state, so a change to a query's size or length belongs in
 * both.
 */
#include "game/play/sensor.h"

#include "platform/object/reflect.h"
#include "platform/object/transform.h"
#include "platform/physics/geometry.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using engine::Physics;
using engine::RaycastHit;

void Sensor::Awake() { cachedTransform = GetTransform(); }

// The physics calls take half sizes: raycastThin 1 without a custom section and depth 0.5 give
// (0.5, 0.5, 0.25).
glm::vec3 Sensor::BoxHalfExtents(float depth) const {
    const glm::vec2 section = customThinDimension ? thinDimension : glm::vec2(raycastThin, raycastThin);
    return {section.x / 2, section.y / 2, depth / 2};
}

bool Sensor::Scan() {
    hit_ = false;
    const engine::Transform& t = *cachedTransform;
    const glm::vec3 forward = t.Forward();
    const glm::vec3 p = t.Position();
    const glm::quat r = t.Rotation();
    const uint32_t mask = hitMask.value;
    // The box casts sweep a thin slab, one twelfth of the reach deep: a length of 1.2 gives 0.1.
    const float depth = raycastLength / static_cast<float>(boxSlices);
    RaycastHit found;
    switch (raycastType) {
    case Type::LineCast:
        hit_ = Physics::Linecast(p, p + forward * raycastLength, found, mask);
        break;
    case Type::BoxCast:
        // The slab starts centred on the sensor, its front face already depth / 2 ahead, so it
        // travels that much less: for length 1.2, 1.15 + 0.05 ends the face at 1.2.
        hit_ = Physics::BoxCast(p, BoxHalfExtents(depth), forward, found, r, raycastLength - depth / 2, mask);
        break;
    case Type::SphereCast:
        hit_ = Physics::SphereCast(p, raycastThin, forward, found, raycastLength, mask);
        break;
    case Type::CheckBox: {
        // This box is centred on the sensor, so it covers half the length ahead and half behind.
        glm::vec3 half = BoxHalfExtents(raycastLength);
        hit_ = Physics::CheckBox(p, half, r, mask);
        return hit_; // Only yes or no: info keeps the previous hit.
    }
    case Type::CurvedCast: {
        const glm::vec3 up = t.Up();
        // Placed one radius behind, so that angle 0 falls on the sensor itself; the arc then bends
        // towards up.
        const glm::vec3 centre = p - forward * radius;
        // The defaults give 4.712389 / 5, about 0.94 radians or 54 degrees for each straight
        // segment.
        const float step = arcAngle / static_cast<float>(resolution);
        // Stops at the first segment that hits, so found is the earliest hit along the chain.
        for (int32_t i = 1; i <= resolution && !hit_; ++i) {
            const float a0 = step * static_cast<float>(i - 1);
            const float a1 = step * static_cast<float>(i);
            const glm::vec3 from = centre + radius * (forward * std::cos(a0) + up * std::sin(a0));
            const glm::vec3 to = centre + radius * (forward * std::cos(a1) + up * std::sin(a1));
            hit_ = Physics::Linecast(from, to, found, mask);
        }
        break;
    }
    case Type::FullBoxCast:
        // Assigned before the empty test, so a miss also clears the hits of an earlier scan.
        hits = Physics::BoxCastAll(p, BoxHalfExtents(depth), forward, r, raycastLength - depth / 2, mask);
        if (hits.empty()) return false;
        std::sort(hits.begin(), hits.end(),
                  [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
        found = hits.front();
        hit_ = true;
        break;
    default:
        return false;
    }
    if (hit_) info = found;
    return hit_;
}

bool Sensor::Reaches(const glm::vec3& position, const engine::physics::Shape& target) const {
    namespace physics = engine::physics;
    // Not cachedTransform: Awake may not have run when a level is being checked.
    const engine::Transform& t = *GetTransform();
    const glm::vec3 forward = t.Forward();
    const glm::quat r = t.Rotation();
    const float depth = raycastLength / static_cast<float>(boxSlices);
    switch (raycastType) {
    case Type::LineCast:
        return physics::CastSegment(position, position + forward * raycastLength, target).has_value();
    case Type::BoxCast:
    case Type::FullBoxCast:
        return physics::CastBox(physics::Obb{position, r, BoxHalfExtents(depth)}, forward,
                                raycastLength - depth / 2, target)
            .has_value();
    case Type::SphereCast:
        return physics::CastSphere(physics::Sphere{position, raycastThin}, forward, raycastLength, target)
            .has_value();
    case Type::CheckBox:
        return physics::Overlaps(
            physics::Shape::MakeBox(physics::Obb{position, r, BoxHalfExtents(raycastLength)}), target);
    case Type::CurvedCast:
        return true;
    }
    return false;
}

float Sensor::Percent() const {
    if (!hit_) return 0;
    // A hit 0.5 away on a length of 2 gives (2 - 0.5) / 2 = 0.75.
    return (raycastLength - glm::length(info.point - cachedTransform->Position())) / raycastLength;
}

float Sensor::DistanceFromStart() const {
    if (!hit_)
        throw std::runtime_error(
            "there was nothing Hit, cannot measure distance. Please check first, if sensor was hit!");
    return glm::length(info.point - cachedTransform->Position());
}

SNAPFIT_ENUM(Sensor::Type, {"LineCast", Sensor::Type::LineCast}, {"BoxCast", Sensor::Type::BoxCast},
             {"SphereCast", Sensor::Type::SphereCast}, {"CheckBox", Sensor::Type::CheckBox},
             {"CurvedCast", Sensor::Type::CurvedCast}, {"FullBoxCast", Sensor::Type::FullBoxCast});

SNAPFIT_REGISTER(Sensor, void) {
    // The lower bound of 1 on resolution keeps the curved query's step finite and gives it at
    // least one segment.
    t.Field("hitMask", &Sensor::hitMask)
        .Field("raycastType", &Sensor::raycastType)
        .Field("raycastLength", &Sensor::raycastLength, engine::FieldRange::Between(0, 1000))
        .Field("raycastThin", &Sensor::raycastThin, engine::FieldRange::Between(0, 1000))
        .Field("resolution", &Sensor::resolution, engine::FieldRange::Between(1, 256))
        .Field("arcAngle", &Sensor::arcAngle)
        .Field("radius", &Sensor::radius, engine::FieldRange::Between(0, 1000))
        .Field("customThinDimension", &Sensor::customThinDimension)
        .Field("thinDimension", &Sensor::thinDimension);
}
