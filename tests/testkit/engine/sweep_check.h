#pragma once

// Brute-force cross-check of the analytic casts: step the moving shape along
// its path and ask the static overlap tests when it first touches. Slow, and
// only for tests and benchmarks.

#include "platform/physics/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>

namespace engine::physics::sweep_check {

inline Shape movedBy(const Shape& c, glm::vec3 offset) {
    Shape out = c;
    if (c.Type() == ShapeType::Box) {
        Obb b = c.AsBox();
        b.centre += offset;
        out.SetBox(b);
    } else {
        Sphere s = c.AsSphere();
        s.centre += offset;
        out.SetSphere(s);
    }
    return out;
}

// Grows (margin > 0) or shrinks (margin < 0) the shape by `margin` on every
// side, never below zero size.
inline Shape grownBy(const Shape& c, float margin) {
    Shape out = c;
    if (c.Type() == ShapeType::Box) {
        Obb b = c.AsBox();
        b.halfExtents = glm::max(b.halfExtents + margin, glm::vec3(0.0f));
        out.SetBox(b);
    } else {
        Sphere s = c.AsSphere();
        s.radius = std::max(s.radius + margin, 0.0f);
        out.SetSphere(s);
    }
    return out;
}

inline glm::vec3 pathOffset(glm::vec3 dir, double t) { return glm::vec3(glm::dvec3(dir) * t); }

// Smallest t in [0, maxDistance] at which `moving`, shifted by dir * t, overlaps
// `target`: the first of `steps` + 1 evenly spaced samples that touches, then
// bisection back to the previous sample. Contact along a straight path is one
// interval (both shapes are convex), so this only misses contacts shorter than
// a step.
inline std::optional<double> firstContact(const Shape& moving, glm::vec3 dir, float maxDistance,
                                          const Shape& target, int steps) {
    const double tMax = maxDistance;
    auto touches = [&](double t) { return Overlaps(movedBy(moving, pathOffset(dir, t)), target); };
    if (touches(0.0)) {
        return 0.0;
    }
    double previous = 0.0;
    for (int i = 1; i <= steps; ++i) {
        const double t = tMax * i / steps;
        if (touches(t)) {
            double lo = previous;
            double hi = t;
            for (int k = 0; k < 40 && hi - lo > 1e-9; ++k) {
                const double mid = 0.5 * (lo + hi);
                (touches(mid) ? hi : lo) = mid;
            }
            return hi;
        }
        previous = t;
    }
    return std::nullopt;
}

enum class Verdict : std::uint8_t {
    Agree,    // same hit/miss as the stepped search, distance within tolerance
    Marginal, // differs only where growing or shrinking both shapes by `margin` flips the answer
    Disagree,
};

struct Outcome {
    Verdict verdict = Verdict::Disagree;
    std::optional<Contact> cast;
    std::optional<double> reference;
};

// Zero-radius spheres go through the segment cast, so line casts are checked too.
inline std::optional<Contact> analyticCast(const Shape& moving, glm::vec3 dir, float maxDistance,
                                           const Shape& target) {
    if (moving.Type() == ShapeType::Sphere && moving.AsSphere().radius == 0.0f) {
        const glm::vec3 from = moving.AsSphere().centre;
        return CastSegment(from, from + glm::normalize(dir) * maxDistance, target);
    }
    return CastShape(moving, dir, maxDistance, target);
}

// Compares the analytic cast with the stepped search (`dir` must be unit, so
// that path length and distance agree). Where they differ, the
// same search on both shapes grown by `margin` and shrunk by `margin` brackets
// the true contact distance from below and above; a cast inside that bracket
// (and touching the grown shapes at its reported distance) is a borderline
// case such as a grazing pass, not an error.
inline Outcome check(const Shape& moving, glm::vec3 dir, float maxDistance, const Shape& target, int steps,
                     float tolerance, float margin) {
    Outcome out;
    out.cast = analyticCast(moving, dir, maxDistance, target);
    out.reference = firstContact(moving, dir, maxDistance, target, steps);
    if (out.cast.has_value() == out.reference.has_value() &&
        (!out.cast || std::abs(out.cast->distance - *out.reference) <= tolerance)) {
        out.verdict = Verdict::Agree;
        return out;
    }
    const Shape shrunkMoving = grownBy(moving, -margin);
    const Shape shrunkTarget = grownBy(target, -margin);
    const std::optional<double> upper = firstContact(shrunkMoving, dir, maxDistance, shrunkTarget, steps);
    if (!out.cast) {
        out.verdict = upper ? Verdict::Disagree : Verdict::Marginal;
        return out;
    }
    const Shape grownMoving = grownBy(moving, margin);
    const Shape grownTarget = grownBy(target, margin);
    const double t = out.cast->distance;
    const bool touchesThere = Overlaps(movedBy(grownMoving, pathOffset(dir, t)), grownTarget);
    const std::optional<double> lower = firstContact(grownMoving, dir, maxDistance, grownTarget, steps);
    const bool afterLower = !lower || t >= *lower - tolerance;
    const bool beforeUpper = !upper || t <= *upper + tolerance;
    out.verdict = touchesThere && afterLower && beforeUpper ? Verdict::Marginal : Verdict::Disagree;
    return out;
}

// --- random cases ------------------------------------------------------------

// Draws from a std::mt19937 directly: its output is fixed by the standard,
// unlike the distributions, so a seed gives the same cases with every library.
class Random {
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}

    float unit() { return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f); }
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
    int below(int n) { return static_cast<int>(unit() * static_cast<float>(n)) % n; }
    glm::vec3 inBox(float h) { return {range(-h, h), range(-h, h), range(-h, h)}; }
    glm::vec3 onSphere() {
        const float z = range(-1.0f, 1.0f);
        const float a = range(0.0f, 6.2831853f);
        const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
        return {s * std::cos(a), s * std::sin(a), z};
    }
    // Uniform over all rotations.
    glm::quat rotation() {
        const float u1 = unit();
        const float u2 = range(0.0f, 6.2831853f);
        const float u3 = range(0.0f, 6.2831853f);
        const float a = std::sqrt(1.0f - u1);
        const float b = std::sqrt(u1);
        return glm::normalize(
            glm::quat(b * std::cos(u3), a * std::sin(u2), a * std::cos(u2), b * std::sin(u3)));
    }
    // Mostly arbitrary, but often axis-aligned or sharing an axis with other
    // draws, which is where parallel faces and edges (degenerate axes) occur.
    glm::quat mixedRotation() {
        switch (below(6)) {
        case 0:
            return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        case 1: {
            const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            return glm::angleAxis(1.5707964f * static_cast<float>(below(4)), axes[below(3)]);
        }
        case 2:
            return glm::angleAxis(range(0.0f, 6.2831853f), glm::vec3(0.0f, 1.0f, 0.0f));
        default:
            return rotation();
        }
    }

private:
    std::mt19937 engine_;
};

struct Case {
    Shape moving; // a zero-radius sphere stands for a line cast
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    float maxDistance = 0.0f;
    Shape target;
};

inline Case randomCase(Random& rng) {
    Case c;
    if (rng.below(2) == 0) {
        c.target = Shape::MakeBox({rng.inBox(1.0f),
                                   rng.mixedRotation(),
                                   {rng.range(0.1f, 2.0f), rng.range(0.1f, 2.0f), rng.range(0.1f, 2.0f)}});
    } else {
        c.target = Shape::MakeSphere({rng.inBox(1.0f), rng.range(0.1f, 2.0f)});
    }
    const glm::vec3 targetCentre = c.target.BoundingCentre();
    const glm::vec3 origin = targetCentre + rng.onSphere() * rng.range(0.0f, 10.0f);
    switch (rng.below(5)) {
    case 0:
        c.moving = Shape::MakeSphere({origin, 0.0f});
        break;
    case 1:
    case 2:
        c.moving = Shape::MakeSphere({origin, rng.range(0.05f, 1.5f)});
        break;
    default:
        c.moving = Shape::MakeBox({origin,
                                   rng.mixedRotation(),
                                   {rng.range(0.05f, 1.5f), rng.range(0.05f, 1.5f), rng.range(0.05f, 1.5f)}});
        break;
    }
    const int aim = rng.below(10);
    if (aim < 6) {
        c.direction = glm::normalize(targetCentre + rng.inBox(2.0f) - origin + glm::vec3(1e-6f));
    } else if (aim < 8) {
        c.direction = rng.onSphere();
    } else {
        // Axis-aligned motion makes some projected closing rates exactly zero.
        const glm::vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        c.direction = axes[rng.below(6)];
    }
    c.maxDistance = rng.range(0.0f, 12.0f);
    return c;
}

} // namespace engine::physics::sweep_check
