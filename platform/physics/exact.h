#pragma once

// Shared by the physics sources only: the exact tests run in double on these
// forms of the shapes. Not part of the engine's interface.

#include "platform/physics/geometry.h"

#include <limits>
#include <optional>

namespace engine::physics::exact {

using glm::dvec3;

inline constexpr double INF = std::numeric_limits<double>::infinity();

// Near-parallel edge pairs give a cross-product axis with no usable direction;
// the face axes already decide those configurations (to within ~1e-8 of the
// boxes' size, far below float resolution).
inline constexpr double MIN_CROSS_AXIS_LENGTH_SQ = 1e-16;
// Added to |cos| terms of the static box test so rounding in a vanishing cross
// axis can never manufacture a separation.
inline constexpr double SAT_SLACK = 1e-12;
// A box axis whose |cos| to the contact normal is below this lies in the
// contact plane, which makes the touching feature an edge or a face.
inline constexpr double IN_CONTACT_PLANE = 1e-4;
// Relative slack on the float culling tests so that they can only err on the
// side of running the exact test.
inline constexpr float CULL_SLACK = 1e-5f;

inline const glm::vec3 FALLBACK_NORMAL{0.0f, 1.0f, 0.0f};

// The exact tests run in double. Inputs are float and therefore exact in
// double, so the cancellation in cross-product axes and in contact times stays
// far below what a float result can show.
struct BoxD {
    dvec3 centre{0.0};
    dvec3 axis[3]{dvec3(1, 0, 0), dvec3(0, 1, 0), dvec3(0, 0, 1)};
    dvec3 half{0.0};

    dvec3 toLocal(dvec3 p) const {
        const dvec3 d = p - centre;
        return {glm::dot(d, axis[0]), glm::dot(d, axis[1]), glm::dot(d, axis[2])};
    }
    dvec3 toLocalDir(dvec3 v) const {
        return {glm::dot(v, axis[0]), glm::dot(v, axis[1]), glm::dot(v, axis[2])};
    }
    dvec3 toWorldDir(dvec3 v) const { return axis[0] * v.x + axis[1] * v.y + axis[2] * v.z; }
    dvec3 toWorld(dvec3 p) const { return centre + toWorldDir(p); }
};

struct BallD {
    dvec3 centre{0.0};
    double radius = 0.0;
};

// A cast result before it is rounded back to float.
struct ContactD {
    double distance = 0.0;
    dvec3 point{0.0};
    dvec3 normal{0.0, 1.0, 0.0};
    // Box-box point not worked out yet: first-hit queries only need it for
    // the winner (see finishBoxBox).
    bool pointPending = false;
};

inline glm::dmat3 axesOf(glm::quat rotation) {
    return glm::mat3_cast(glm::normalize(glm::dquat(rotation.w, rotation.x, rotation.y, rotation.z)));
}

inline BoxD toBoxD(const Obb& b, const glm::dmat3& axes) {
    BoxD out;
    out.centre = dvec3(b.centre);
    out.axis[0] = axes[0];
    out.axis[1] = axes[1];
    out.axis[2] = axes[2];
    out.half = glm::abs(dvec3(b.halfExtents));
    return out;
}

inline BoxD toBoxD(const Obb& b) { return toBoxD(b, axesOf(b.rotation)); }

// Colliders keep their axes, so the world queries skip the quaternion
// conversion; the numbers are the same as for toBoxD(c.AsBox()).
inline BoxD toBoxD(const Shape& c) { return toBoxD(c.AsBox(), c.BoxAxes()); }

inline BallD toBallD(const Sphere& s) { return {dvec3(s.centre), std::abs(static_cast<double>(s.radius))}; }

// Unit direction, or zero for a zero input (the cast then only reports a
// start overlap).
inline dvec3 unitOrZero(glm::vec3 v) {
    const dvec3 d(v);
    const double len = glm::length(d);
    return len > 0.0 ? d / len : dvec3(0.0);
}

// A zero direction goes nowhere, whatever the limit; a negative or NaN limit
// stays invalid so the cast reports nothing at all.
inline double maxDistanceFor(dvec3 dir, float maxDistance) {
    if (!(maxDistance >= 0.0f)) {
        return -1.0;
    }
    return dir == dvec3(0.0) ? 0.0 : static_cast<double>(maxDistance);
}

inline ContactD startOverlap(dvec3 origin, dvec3 dir) {
    ContactD c;
    c.distance = 0.0;
    c.point = origin;
    c.normal = dir == dvec3(0.0) ? dvec3(FALLBACK_NORMAL) : -dir;
    return c;
}

inline Contact toContact(const ContactD& c) {
    return {glm::vec3(c.point), glm::vec3(glm::normalize(c.normal)), static_cast<float>(c.distance)};
}

inline std::optional<Contact> toContact(const std::optional<ContactD>& c) {
    if (!c) {
        return std::nullopt;
    }
    return toContact(*c);
}
// A line cast as a zero-radius ball moving along unit `dir` for `length`.
struct Segment {
    BallD start;
    dvec3 dir;
    double length;
};

inline Segment toSegment(glm::vec3 from, glm::vec3 to) {
    const dvec3 delta = dvec3(to) - dvec3(from);
    const double len = glm::length(delta);
    return {{dvec3(from), 0.0}, len > 0.0 ? delta / len : dvec3(0.0), len};
}

inline dvec3 closestLocal(dvec3 localPoint, dvec3 half) { return glm::clamp(localPoint, -half, half); }

// Static overlap (touching counts).
bool overlapBoxBox(const BoxD& a, const BoxD& b);
bool overlapBallBox(const BallD& s, const BoxD& b);
bool overlapBallBall(const BallD& a, const BallD& b);

// Sweeps along unit `dir` up to tMax; a zero-radius ball is a ray.
std::optional<ContactD> sweepBallBox(const BallD& s, dvec3 dir, double tMax, const BoxD& b);
std::optional<ContactD> sweepBallBall(const BallD& s, dvec3 dir, double tMax, const BallD& target);
std::optional<ContactD> sweepBoxBall(const BoxD& box, dvec3 dir, double tMax, const BallD& target);

// Box against box: the time and normal of first contact, then (finishBoxBox)
// the point, which first-hit queries only work out for the winner.
std::optional<ContactD> boxBoxImpact(const BoxD& a, dvec3 dir, double tMax, const BoxD& b);
ContactD finishBoxBox(ContactD c, const BoxD& a, dvec3 dir, const BoxD& b);
std::optional<ContactD> sweepBoxBox(const BoxD& a, dvec3 dir, double tMax, const BoxD& b);

// A swept box or ball against whichever shape `target` holds. boxAgainst may
// leave the point pending; finishBoxAgainst works it out.
std::optional<ContactD> boxAgainst(const BoxD& box, dvec3 dir, double tMax, const Shape& target);
ContactD finishBoxAgainst(const ContactD& c, const BoxD& box, dvec3 dir, const Shape& target);
std::optional<ContactD> ballAgainst(const BallD& ball, dvec3 dir, double tMax, const Shape& target);

// World-space bounds of an oriented box.
Aabb boxBounds(const Obb& b);

} // namespace engine::physics::exact
