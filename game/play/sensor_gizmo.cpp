/*
 * Runs a sensor's query and draws its shape with gizmos, coloured by the result. A static
 * registration hands the drawer to the debug view. Each draw scans first, so the hit data is
 * current, then moves the gizmo matrix into the sensor's pose and draws the straight queries along
 * local +Z from the origin. The curved query returns to world space and casts its own chain of
 * segments. Colour and matrix are shared gizmo state, so each setting holds for the draws after
 * it.
 */
#include "game/play/sensor_gizmo.h"

#include "game/play/sensor.h"
#include "platform/debug/debug_view.h"
#include "platform/object/transform.h"
#include "platform/render/gizmos.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

using engine::Gizmos;

namespace {

constexpr engine::Color WHITE{1, 1, 1, 1}, RED{1, 0, 0, 1}, BLACK{0, 0, 0, 1}, GREEN{0, 1, 0, 1};
constexpr float MARKER = 0.02f;
const glm::vec3 FORWARD{0, 0, 1}, UP{0, 1, 0}, RIGHT{1, 0, 0};

// Approximates the arc by `resolution` straight segments and stops at the first one that hits,
// storing that hit in the sensor's info. With the defaults, 4.712389 / 5 gives steps of about
// 0.942 radians, or 54 degrees.
void DrawCurvedChain(Sensor& s, const engine::Transform& t) {
    Gizmos::SetMatrix(glm::mat4(1.0f));
    if (s.resolution < 1) return;
    const glm::vec3 p = t.Position(), forward = t.Forward(), up = t.Up();
    // The centre lies one radius behind the sensor, so angle 0 falls on the sensor itself and
    // growing angles bend towards its up axis.
    const glm::vec3 centre = p - forward * s.radius;
    const float step = s.arcAngle / static_cast<float>(s.resolution);
    const auto at = [&](float a) { return centre + s.radius * (forward * std::cos(a) + up * std::sin(a)); };
    for (int32_t i = 1; i <= s.resolution; ++i) {
        const glm::vec3 from = at(step * static_cast<float>(i - 1)), to = at(step * static_cast<float>(i));
        if (engine::Physics::Linecast(from, to, s.info, s.hitMask.value)) {
            // Drawn in the colour the caller chose; only the normal and the marker after it are
            // green.
            Gizmos::DrawLine(from, s.info.point);
            Gizmos::SetColor(GREEN);
            Gizmos::DrawLine(s.info.point, s.info.point + s.info.normal * 0.1f);
            Gizmos::DrawWireCube(s.info.point, glm::vec3(MARKER));
            return;
        }
        Gizmos::DrawLine(from, to);
        if (i == s.resolution) {
            Gizmos::SetColor(GREEN);
            Gizmos::DrawWireCube(to, glm::vec3(MARKER));
        }
    }
}

void DrawAsGizmo(Sensor& sensor) { DrawSensorGizmo(sensor); }

[[maybe_unused]] const int sensorPass = engine::DebugView::AddGizmoDrawer<Sensor>("sensors", DrawAsGizmo);

} // namespace

void DrawSensorGizmo(Sensor& s) {
    Gizmos::SetColor(WHITE);
    if (!s.cachedTransform) s.cachedTransform = s.GetTransform();
    if (s.Scan()) Gizmos::SetColor(RED);
    const engine::Transform& t = *s.cachedTransform;
    const glm::vec3 position = t.Position();
    // Rotation applies first, then translation, which maps local +Z to the sensor's forward axis.
    // The object's scale is left out.
    const glm::mat4 sensorSpace = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(t.Rotation());
    Gizmos::SetMatrix(Gizmos::Matrix() * sensorSpace);
    const bool hit = s.Hit();
    const glm::vec2 section = s.customThinDimension ? s.thinDimension : glm::vec2(s.raycastThin);
    switch (s.raycastType) {
    case Sensor::Type::LineCast: {
        const float d = hit ? glm::length(s.info.point - position) : s.raycastLength;
        Gizmos::DrawLine(glm::vec3(0.0f), FORWARD * d);
        Gizmos::SetColor(BLACK);
        Gizmos::DrawWireCube(glm::vec3(0.0f), glm::vec3(MARKER));
        Gizmos::SetColor(GREEN);
        Gizmos::DrawWireCube(FORWARD * d, glm::vec3(MARKER));
        break;
    }
    case Sensor::Type::BoxCast:
    case Sensor::Type::FullBoxCast: {
        // A wide box can touch something off its axis, so the end box is placed by the cast's
        // distance, not by the length to the hit point.
        const float d = hit ? s.info.distance : s.raycastLength;
        const float cap = s.customThinDimension ? 0.1f : s.raycastThin * 0.1f;
        // A wire cube is centred on its position, so half of d makes it span from the sensor to
        // the end.
        Gizmos::DrawWireCube(FORWARD * (d / 2), {section, d});
        Gizmos::SetColor(BLACK);
        Gizmos::DrawWireCube(glm::vec3(0.0f), {section, cap});
        Gizmos::SetColor(GREEN);
        Gizmos::DrawWireCube(FORWARD * d, {section, cap});
        break;
    }
    case Sensor::Type::SphereCast: {
        const float r = s.raycastThin;
        Gizmos::DrawWireSphere(glm::vec3(0.0f), r);
        // A touching sphere's centre is one radius off the surface along the normal: with r = 0.5
        // and a facing wall at distance 3, d is 2.5.
        const float d = hit ? glm::length(s.info.point + s.info.normal * r - position) : s.raycastLength;
        const glm::vec3 end = FORWARD * d;
        for (const glm::vec3 side : {UP * r, -UP * r, RIGHT * r, -RIGHT * r})
            Gizmos::DrawLine(side, end + side);
        Gizmos::DrawWireSphere(end, r);
        if (hit) {
            // The hit point and normal are in world space, so the sensor's matrix must not apply
            // to them.
            Gizmos::SetMatrix(glm::mat4(1.0f));
            Gizmos::DrawLine(s.info.point, s.info.point + s.info.normal * r * 0.5f);
        }
        break;
    }
    case Sensor::Type::CheckBox:
        Gizmos::DrawWireCube(glm::vec3(0.0f), {section, s.raycastLength});
        break;
    case Sensor::Type::CurvedCast:
        DrawCurvedChain(s, t);
        break;
    default: // not a query: nothing to draw
        break;
    }
}
