// Ray and sphere casts: the segment, ball and box-against-ball sweeps, and the
// single-shape casts built on them.
#include "platform/physics/exact.h"

#include <algorithm>
#include <cmath>

namespace engine::physics {
namespace exact {
namespace {

// Ray primitives (unit direction, t >= 0). Each returns the entry time, or INF.

// Smaller root of t^2 + 2bt + c = 0 for an origin outside (c > 0) moving in
// (b < 0); written as c / (-b + sqrt) to avoid cancellation at grazing angles.
double enteringRoot(double b, double c) {
    const double disc = b * b - c;
    if (disc < 0.0) {
        return INF;
    }
    return c / (-b + std::sqrt(disc));
}

double raySphere(dvec3 origin, dvec3 dir, dvec3 centre, double radius) {
    const dvec3 m = origin - centre;
    const double c = glm::dot(m, m) - radius * radius;
    if (c <= 0.0) {
        return 0.0;
    }
    const double b = glm::dot(m, dir);
    if (b >= 0.0) {
        return INF;
    }
    return enteringRoot(b, c);
}

double rayCapsule(dvec3 origin, dvec3 dir, dvec3 p, dvec3 q, double radius) {
    double best = std::min(raySphere(origin, dir, p, radius), raySphere(origin, dir, q, radius));
    const dvec3 seg = q - p;
    const double len = glm::length(seg);
    if (len <= 0.0) {
        return best;
    }
    // Lateral surface; the end caps lie inside the end spheres, so they are
    // never where the capsule is first entered.
    const dvec3 a = seg / len;
    const dvec3 m = origin - p;
    const double ma = glm::dot(m, a);
    const double da = glm::dot(dir, a);
    const dvec3 mp = m - a * ma;
    const dvec3 dp = dir - a * da;
    const double qa = glm::dot(dp, dp);
    const double qb = glm::dot(mp, dp);
    const double qc = glm::dot(mp, mp) - radius * radius;
    if (qa > 0.0 && qc > 0.0 && qb < 0.0) {
        const double t = enteringRoot(qb / qa, qc / qa);
        const double s = ma + t * da;
        if (t < best && s >= 0.0 && s <= len) {
            best = t;
        }
    }
    return best;
}

// Ray against the box [-half, half] grown by `radius` with rounded edges and
// corners, i.e. the set of centres at which a sphere of that radius touches
// the box. The origin must lie outside that set. Entering the square-cornered
// grown box tells which part is hit: a face region is final, an edge region
// can only be entered through that edge's capsule, a corner region through
// one of the three capsules meeting at the corner.
double rayRoundedBox(dvec3 p, dvec3 d, dvec3 half, double radius, double tMax) {
    const dvec3 grown = half + radius;
    double t0 = 0.0;
    double t1 = tMax;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.0) {
            if (std::abs(p[i]) > grown[i]) {
                return INF;
            }
            continue;
        }
        const double inv = 1.0 / d[i];
        double ta = (-grown[i] - p[i]) * inv;
        double tb = (grown[i] - p[i]) * inv;
        if (ta > tb) {
            std::swap(ta, tb);
        }
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) {
            return INF;
        }
    }
    if (radius <= 0.0) {
        return t0;
    }
    const dvec3 q = p + d * t0;
    dvec3 corner(0.0);
    int outside = 0;
    int inside = 0;
    for (int i = 0; i < 3; ++i) {
        if (q[i] > half[i]) {
            corner[i] = half[i];
            ++outside;
        } else if (q[i] < -half[i]) {
            corner[i] = -half[i];
            ++outside;
        } else {
            inside = i;
        }
    }
    if (outside <= 1) {
        return t0;
    }
    double t = INF;
    if (outside == 2) {
        dvec3 a = corner;
        dvec3 b = corner;
        a[inside] = -half[inside];
        b[inside] = half[inside];
        t = rayCapsule(p, d, a, b, radius);
    } else {
        for (int k = 0; k < 3; ++k) {
            dvec3 other = corner;
            other[k] = -corner[k];
            t = std::min(t, rayCapsule(p, d, corner, other, radius));
        }
    }
    if (t > tMax) {
        return INF;
    }
    return t;
}

// Normal at a point `c` (box-local) of a ball touching the box: from the
// closest box point to the centre, or the nearest face's normal when the ball
// has no size.
dvec3 localTouchNormal(dvec3 c, dvec3 closest, dvec3 half, double radius) {
    const dvec3 n = c - closest;
    const double len = glm::length(n);
    if (radius > 0.0 && len > 0.5 * radius) {
        return n / len;
    }
    int best = 0;
    double gap = INF;
    for (int i = 0; i < 3; ++i) {
        const double g = std::abs(half[i] - std::abs(c[i]));
        if (g < gap) {
            gap = g;
            best = i;
        }
    }
    dvec3 out(0.0);
    out[best] = c[best] >= 0.0 ? 1.0 : -1.0;
    return out;
}

} // namespace

// Ball moving along unit `dir` against a box. A zero-radius ball is a ray,
// which makes this the segment test too.
std::optional<ContactD> sweepBallBox(const BallD& s, dvec3 dir, double tMax, const BoxD& b) {
    if (!(tMax >= 0.0)) {
        return std::nullopt;
    }
    if (overlapBallBox(s, b)) {
        return startOverlap(s.centre, dir);
    }
    if (dir == dvec3(0.0)) {
        return std::nullopt;
    }
    const dvec3 p = b.toLocal(s.centre);
    const dvec3 d = b.toLocalDir(dir);
    const double t = rayRoundedBox(p, d, b.half, s.radius, tMax);
    if (t == INF) {
        return std::nullopt;
    }
    const dvec3 c = p + d * t;
    const dvec3 closest = closestLocal(c, b.half);
    ContactD out;
    out.distance = t;
    out.point = b.toWorld(closest);
    out.normal = b.toWorldDir(localTouchNormal(c, closest, b.half, s.radius));
    return out;
}

std::optional<ContactD> sweepBallBall(const BallD& s, dvec3 dir, double tMax, const BallD& target) {
    if (!(tMax >= 0.0)) {
        return std::nullopt;
    }
    if (overlapBallBall(s, target)) {
        return startOverlap(s.centre, dir);
    }
    if (dir == dvec3(0.0)) {
        return std::nullopt;
    }
    const double t = raySphere(s.centre, dir, target.centre, s.radius + target.radius);
    if (t > tMax) {
        return std::nullopt;
    }
    const dvec3 n = glm::normalize(s.centre + dir * t - target.centre);
    ContactD out;
    out.distance = t;
    out.normal = n;
    out.point = target.centre + n * target.radius;
    return out;
}

// Box moving along `dir` against a ball: the same as the ball moving along
// -dir against the box standing still.
std::optional<ContactD> sweepBoxBall(const BoxD& box, dvec3 dir, double tMax, const BallD& target) {
    if (!(tMax >= 0.0)) {
        return std::nullopt;
    }
    if (overlapBallBox(target, box)) {
        return startOverlap(box.centre, dir);
    }
    if (dir == dvec3(0.0)) {
        return std::nullopt;
    }
    const dvec3 p = box.toLocal(target.centre);
    const dvec3 d = box.toLocalDir(-dir);
    const double t = rayRoundedBox(p, d, box.half, target.radius, tMax);
    if (t == INF) {
        return std::nullopt;
    }
    const dvec3 c = p + d * t;
    const dvec3 closest = closestLocal(c, box.half);
    const dvec3 outward = box.toWorldDir(localTouchNormal(c, closest, box.half, target.radius));
    ContactD out;
    out.distance = t;
    out.normal = -outward;
    out.point = target.centre - outward * target.radius;
    return out;
}

// May leave the point pending; see finishBoxAgainst.
std::optional<ContactD> boxAgainst(const BoxD& box, dvec3 dir, double tMax, const Shape& target) {
    if (target.Type() == ShapeType::Box) {
        return boxBoxImpact(box, dir, tMax, toBoxD(target));
    }
    return sweepBoxBall(box, dir, tMax, toBallD(target.AsSphere()));
}

ContactD finishBoxAgainst(const ContactD& c, const BoxD& box, dvec3 dir, const Shape& target) {
    return c.pointPending ? finishBoxBox(c, box, dir, toBoxD(target)) : c;
}

std::optional<ContactD> ballAgainst(const BallD& ball, dvec3 dir, double tMax, const Shape& target) {
    if (target.Type() == ShapeType::Box) {
        return sweepBallBox(ball, dir, tMax, toBoxD(target));
    }
    return sweepBallBall(ball, dir, tMax, toBallD(target.AsSphere()));
}

} // namespace exact

using namespace exact;

std::optional<Contact> CastSegment(glm::vec3 from, glm::vec3 to, const Obb& target) {
    const Segment s = toSegment(from, to);
    return toContact(sweepBallBox(s.start, s.dir, s.length, toBoxD(target)));
}

std::optional<Contact> CastSegment(glm::vec3 from, glm::vec3 to, const Sphere& target) {
    const Segment s = toSegment(from, to);
    return toContact(sweepBallBall(s.start, s.dir, s.length, toBallD(target)));
}

std::optional<Contact> CastSegment(glm::vec3 from, glm::vec3 to, const Shape& target) {
    return target.Type() == ShapeType::Box ? CastSegment(from, to, target.AsBox())
                                           : CastSegment(from, to, target.AsSphere());
}

std::optional<Contact> CastBox(const Obb& box, glm::vec3 direction, float maxDistance, const Obb& target) {
    const dvec3 dir = unitOrZero(direction);
    return toContact(sweepBoxBox(toBoxD(box), dir, maxDistanceFor(dir, maxDistance), toBoxD(target)));
}

std::optional<Contact> CastBox(const Obb& box, glm::vec3 direction, float maxDistance, const Sphere& target) {
    const dvec3 dir = unitOrZero(direction);
    return toContact(sweepBoxBall(toBoxD(box), dir, maxDistanceFor(dir, maxDistance), toBallD(target)));
}

std::optional<Contact> CastBox(const Obb& box, glm::vec3 direction, float maxDistance, const Shape& target) {
    const dvec3 dir = unitOrZero(direction);
    const BoxD moving = toBoxD(box);
    const std::optional<ContactD> c = boxAgainst(moving, dir, maxDistanceFor(dir, maxDistance), target);
    if (!c) {
        return std::nullopt;
    }
    return toContact(finishBoxAgainst(*c, moving, dir, target));
}

std::optional<Contact> CastSphere(const Sphere& sphere, glm::vec3 direction, float maxDistance,
                                  const Obb& target) {
    const dvec3 dir = unitOrZero(direction);
    return toContact(sweepBallBox(toBallD(sphere), dir, maxDistanceFor(dir, maxDistance), toBoxD(target)));
}

std::optional<Contact> CastSphere(const Sphere& sphere, glm::vec3 direction, float maxDistance,
                                  const Sphere& target) {
    const dvec3 dir = unitOrZero(direction);
    return toContact(sweepBallBall(toBallD(sphere), dir, maxDistanceFor(dir, maxDistance), toBallD(target)));
}

std::optional<Contact> CastSphere(const Sphere& sphere, glm::vec3 direction, float maxDistance,
                                  const Shape& target) {
    const dvec3 dir = unitOrZero(direction);
    return toContact(ballAgainst(toBallD(sphere), dir, maxDistanceFor(dir, maxDistance), target));
}

std::optional<Contact> CastShape(const Shape& moving, glm::vec3 direction, float maxDistance,
                                 const Shape& target) {
    return moving.Type() == ShapeType::Box ? CastBox(moving.AsBox(), direction, maxDistance, target)
                                           : CastSphere(moving.AsSphere(), direction, maxDistance, target);
}

} // namespace engine::physics
