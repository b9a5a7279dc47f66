#include "platform/physics/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace engine::physics {
namespace {

using glm::dvec3;

constexpr double INF = std::numeric_limits<double>::infinity();

// Near-parallel edge pairs give a cross-product axis with no usable direction;
// the face axes already decide those configurations (to within ~1e-8 of the
// boxes' size, far below float resolution).
constexpr double MIN_CROSS_AXIS_LENGTH_SQ = 1e-16;
// Added to |cos| terms of the static box test so rounding in a vanishing cross
// axis can never manufacture a separation.
constexpr double SAT_SLACK = 1e-12;
// A box axis whose |cos| to the contact normal is below this lies in the
// contact plane, which makes the touching feature an edge or a face.
constexpr double IN_CONTACT_PLANE = 1e-4;
// Relative slack on the float culling tests so that they can only err on the
// side of running the exact test.
constexpr float CULL_SLACK = 1e-5f;

const glm::vec3 FALLBACK_NORMAL{0.0f, 1.0f, 0.0f};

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

glm::dmat3 axesOf(glm::quat rotation) {
    return glm::mat3_cast(glm::normalize(glm::dquat(rotation.w, rotation.x, rotation.y, rotation.z)));
}

BoxD toBoxD(const Obb& b, const glm::dmat3& axes) {
    BoxD out;
    out.centre = dvec3(b.centre);
    out.axis[0] = axes[0];
    out.axis[1] = axes[1];
    out.axis[2] = axes[2];
    out.half = glm::abs(dvec3(b.halfExtents));
    return out;
}

BoxD toBoxD(const Obb& b) { return toBoxD(b, axesOf(b.rotation)); }

// Colliders keep their axes, so the world queries skip the quaternion
// conversion; the numbers are the same as for toBoxD(c.AsBox()).
BoxD toBoxD(const Collider& c) { return toBoxD(c.AsBox(), c.BoxAxes()); }

BallD toBallD(const Sphere& s) { return {dvec3(s.centre), std::abs(static_cast<double>(s.radius))}; }

// Unit direction, or zero for a zero input (the cast then only reports a
// start overlap).
dvec3 unitOrZero(glm::vec3 v) {
    const dvec3 d(v);
    const double len = glm::length(d);
    return len > 0.0 ? d / len : dvec3(0.0);
}

// A zero direction goes nowhere, whatever the limit; a negative or NaN limit
// stays invalid so the cast reports nothing at all.
double maxDistanceFor(dvec3 dir, float maxDistance) {
    if (!(maxDistance >= 0.0f)) {
        return -1.0;
    }
    return dir == dvec3(0.0) ? 0.0 : static_cast<double>(maxDistance);
}

ContactD startOverlap(dvec3 origin, dvec3 dir) {
    ContactD c;
    c.distance = 0.0;
    c.point = origin;
    c.normal = dir == dvec3(0.0) ? dvec3(FALLBACK_NORMAL) : -dir;
    return c;
}

Contact toContact(const ContactD& c) {
    return {glm::vec3(c.point), glm::vec3(glm::normalize(c.normal)), static_cast<float>(c.distance)};
}

std::optional<Contact> toContact(const std::optional<ContactD>& c) {
    if (!c) {
        return std::nullopt;
    }
    return toContact(*c);
}

// ---------------------------------------------------------------------------
// Static overlap

bool overlapBoxBox(const BoxD& a, const BoxD& b) {
    // Classic 15-axis test with everything expressed in a's frame.
    double r[3][3];
    double ar[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axis[i], b.axis[j]);
            ar[i][j] = std::abs(r[i][j]) + SAT_SLACK;
        }
    }
    const dvec3 t = a.toLocalDir(b.centre - a.centre);
    const dvec3& ea = a.half;
    const dvec3& eb = b.half;

    for (int i = 0; i < 3; ++i) {
        const double rb = eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2];
        if (std::abs(t[i]) > ea[i] + rb) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const double ra = ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j];
        const double s = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::abs(s) > ra + eb[j]) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const double ra = ea[i1] * ar[i2][j] + ea[i2] * ar[i1][j];
            const double rb = eb[j1] * ar[i][j2] + eb[j2] * ar[i][j1];
            const double s = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::abs(s) > ra + rb) {
                return false;
            }
        }
    }
    return true;
}

dvec3 closestLocal(dvec3 localPoint, dvec3 half) { return glm::clamp(localPoint, -half, half); }

bool overlapBallBox(const BallD& s, const BoxD& b) {
    const dvec3 p = b.toLocal(s.centre);
    const dvec3 d = p - closestLocal(p, b.half);
    return glm::dot(d, d) <= s.radius * s.radius;
}

bool overlapBallBall(const BallD& a, const BallD& b) {
    const dvec3 d = a.centre - b.centre;
    const double r = a.radius + b.radius;
    return glm::dot(d, d) <= r * r;
}

// ---------------------------------------------------------------------------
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

// ---------------------------------------------------------------------------
// Sweeps in double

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

// --- box against box contact point ---------------------------------------

// The vertex, edge or face of `b` furthest along `dir` (up to four points,
// faces in winding order), and which of b's axes span it.
struct Feature {
    dvec3 points[4];
    int count = 0;
    int spanAxes[2]{0, 0};
};

Feature supportFeature(const BoxD& b, dvec3 dir) {
    Feature f;
    dvec3 base = b.centre;
    int spans = 0;
    for (int i = 0; i < 3; ++i) {
        const double c = glm::dot(b.axis[i], dir);
        if (std::abs(c) < IN_CONTACT_PLANE && spans < 2) {
            f.spanAxes[spans++] = i;
        } else {
            base += b.axis[i] * (c > 0.0 ? b.half[i] : -b.half[i]);
        }
    }
    if (spans == 0) {
        f.points[0] = base;
        f.count = 1;
    } else if (spans == 1) {
        const dvec3 e = b.axis[f.spanAxes[0]] * b.half[f.spanAxes[0]];
        f.points[0] = base + e;
        f.points[1] = base - e;
        f.count = 2;
    } else {
        const dvec3 e0 = b.axis[f.spanAxes[0]] * b.half[f.spanAxes[0]];
        const dvec3 e1 = b.axis[f.spanAxes[1]] * b.half[f.spanAxes[1]];
        f.points[0] = base + e0 + e1;
        f.points[1] = base + e0 - e1;
        f.points[2] = base - e0 - e1;
        f.points[3] = base - e0 + e1;
        f.count = 4;
    }
    return f;
}

dvec3 average(const dvec3* points, int count) {
    dvec3 sum(0.0);
    for (int i = 0; i < count; ++i) {
        sum += points[i];
    }
    return sum / static_cast<double>(count);
}

// Keeps the part of an edge (2 points) or face (4 points) inside the slabs
// |dot(x - box.centre, box.axis[k])| <= box.half[k] for the listed axes and
// returns its middle (edge) or vertex average (face); false when nothing is
// left.
bool clipToSlabs(const dvec3* points, int count, const BoxD& box, const int* axes, int axisCount,
                 dvec3& result) {
    if (count == 2) {
        double s0 = 0.0;
        double s1 = 1.0;
        for (int a = 0; a < axisCount; ++a) {
            const dvec3& n = box.axis[axes[a]];
            const double h = box.half[axes[a]];
            const double p0 = glm::dot(points[0] - box.centre, n);
            const double p1 = glm::dot(points[1] - box.centre, n);
            const double dp = p1 - p0;
            if (dp == 0.0) {
                if (std::abs(p0) > h) {
                    return false;
                }
                continue;
            }
            double ta = (-h - p0) / dp;
            double tb = (h - p0) / dp;
            if (ta > tb) {
                std::swap(ta, tb);
            }
            s0 = std::max(s0, ta);
            s1 = std::min(s1, tb);
            if (s0 > s1) {
                return false;
            }
        }
        result = points[0] + (points[1] - points[0]) * (0.5 * (s0 + s1));
        return true;
    }
    // Sutherland-Hodgman against each of the slab's two planes; a convex
    // polygon gains at most one vertex per plane.
    dvec3 bufA[8];
    dvec3 bufB[8];
    int n = count;
    for (int i = 0; i < count; ++i) {
        bufA[i] = points[i];
    }
    dvec3* in = bufA;
    dvec3* out = bufB;
    for (int a = 0; a < axisCount; ++a) {
        for (const double side : {1.0, -1.0}) {
            const dvec3 normal = box.axis[axes[a]] * side;
            const double offset = glm::dot(box.centre, normal) + box.half[axes[a]];
            int m = 0;
            for (int i = 0; i < n; ++i) {
                const dvec3& p = in[i];
                const dvec3& q = in[(i + 1) % n];
                const double dp = glm::dot(normal, p) - offset;
                const double dq = glm::dot(normal, q) - offset;
                if (dp <= 0.0) {
                    out[m++] = p;
                }
                if ((dp <= 0.0) != (dq <= 0.0)) {
                    out[m++] = p + (q - p) * (dp / (dp - dq));
                }
            }
            n = m;
            std::swap(in, out);
            if (n == 0) {
                return false;
            }
        }
    }
    result = average(in, n);
    return true;
}

// Point on segment p2-q2 closest to segment p1-q1; for parallel segments, the
// middle of the part of p2-q2 that faces p1-q1.
dvec3 closestOnSecondSegment(dvec3 p1, dvec3 q1, dvec3 p2, dvec3 q2) {
    const dvec3 d1 = q1 - p1;
    const dvec3 d2 = q2 - p2;
    const double e = glm::dot(d2, d2);
    if (e <= 0.0) {
        return p2;
    }
    const double a = glm::dot(d1, d1);
    const double b = glm::dot(d1, d2);
    const double denom = a * e - b * b;
    if (a <= 0.0 || denom <= 1e-12 * a * e) {
        const double s0 = glm::dot(p1 - p2, d2) / e;
        const double s1 = glm::dot(q1 - p2, d2) / e;
        const double lo = std::max(0.0, std::min(s0, s1));
        const double hi = std::min(1.0, std::max(s0, s1));
        const double t = lo <= hi ? 0.5 * (lo + hi) : std::clamp(0.5 * (s0 + s1), 0.0, 1.0);
        return p2 + d2 * t;
    }
    const dvec3 r = p1 - p2;
    const double c = glm::dot(d1, r);
    const double f = glm::dot(d2, r);
    const double s = std::clamp((b * f - c * e) / denom, 0.0, 1.0);
    return p2 + d2 * std::clamp((b * s + f) / e, 0.0, 1.0);
}

dvec3 closestOnSegment(dvec3 p, dvec3 a, dvec3 b) {
    const dvec3 ab = b - a;
    const double e = glm::dot(ab, ab);
    return e > 0.0 ? a + ab * std::clamp(glm::dot(p - a, ab) / e, 0.0, 1.0) : a;
}

dvec3 closestOnBox(const BoxD& b, dvec3 p) { return b.toWorld(closestLocal(b.toLocal(p), b.half)); }

// Moves a point that rounding left just inside the box onto its nearest face.
dvec3 onSurface(const BoxD& b, dvec3 p) {
    dvec3 q = closestLocal(b.toLocal(p), b.half);
    int best = 0;
    double gap = INF;
    for (int i = 0; i < 3; ++i) {
        const double g = b.half[i] - std::abs(q[i]);
        if (g < gap) {
            gap = g;
            best = i;
        }
    }
    if (gap > 0.0) {
        q[best] = q[best] >= 0.0 ? b.half[best] : -b.half[best];
    }
    return b.toWorld(q);
}

// A point where `a` (already moved to the time of impact) touches `b`, with
// `n` the contact normal pointing from b towards a. The lower-dimensional of
// the two touching features decides: a vertex is the point itself; an edge or
// face against a face is clipped to that face and its middle taken; crossing
// edges meet at their closest points.
dvec3 boxBoxContactPoint(const BoxD& a, const BoxD& b, dvec3 n) {
    const Feature fb = supportFeature(b, n);
    const Feature fa = supportFeature(a, -n);
    dvec3 p;
    if (fb.count == 1) {
        p = fb.points[0];
    } else if (fa.count == 1) {
        p = closestOnBox(b, fa.points[0]);
    } else if (fb.count == 4) {
        if (!clipToSlabs(fa.points, fa.count, b, fb.spanAxes, 2, p)) {
            p = closestOnBox(b, average(fa.points, fa.count));
        }
    } else if (fa.count == 4) {
        if (!clipToSlabs(fb.points, fb.count, a, fa.spanAxes, 2, p)) {
            p = closestOnSegment(average(fa.points, 4), fb.points[0], fb.points[1]);
        }
    } else {
        p = closestOnSecondSegment(fa.points[0], fa.points[1], fb.points[0], fb.points[1]);
    }
    return onSurface(b, p);
}

// Box a moving along unit `dir` against box b. On every separating-axis
// candidate the projected gap closes at a constant rate, so each axis gives an
// interval of times with overlapping projections; the boxes touch during the
// intersection of all fifteen, and the first contact is its start. The
// projections are written in a's frame, where b's axes are the columns of
// R = A^T B and a cross axis A_i x B_j needs only entries of R. The contact
// point is left to finishBoxBox.
std::optional<ContactD> boxBoxImpact(const BoxD& a, dvec3 dir, double tMax, const BoxD& b) {
    if (!(tMax >= 0.0)) {
        return std::nullopt;
    }
    double r[3][3];
    double ar[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axis[i], b.axis[j]);
            ar[i][j] = std::abs(r[i][j]);
        }
    }
    const dvec3 t = a.toLocalDir(b.centre - a.centre);
    const dvec3 v = a.toLocalDir(dir);
    const dvec3& ea = a.half;
    const dvec3& eb = b.half;

    double tEnter = -INF;
    double tExit = INF;
    int enterAxis = -1; // 0-2: a's faces, 3-5: b's faces, 6 + 3i + j: A_i x B_j
    double enterGap = 0.0;
    // Projected centre gap at time t is gap - rate * t; overlap while |gap - rate t| <= reach.
    auto allows = [&](int axis, double gap, double rate, double reach) {
        if (rate == 0.0) {
            return std::abs(gap) <= reach;
        }
        const double inv = 1.0 / rate;
        double t0 = (gap - reach) * inv;
        double t1 = (gap + reach) * inv;
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        if (t0 > tEnter) {
            tEnter = t0;
            enterAxis = axis;
            enterGap = gap;
        }
        tExit = std::min(tExit, t1);
        return tEnter <= tExit && tEnter <= tMax && tExit >= 0.0;
    };

    for (int i = 0; i < 3; ++i) {
        const double reach = ea[i] + eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2];
        if (!allows(i, t[i], v[i], reach)) {
            return std::nullopt;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const double gap = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        const double rate = v[0] * r[0][j] + v[1] * r[1][j] + v[2] * r[2][j];
        const double reach = ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j] + eb[j];
        if (!allows(3 + j, gap, rate, reach)) {
            return std::nullopt;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            // In a's frame A_i x B_j has components R[i1][j] and -R[i2][j] (at i2 and i1).
            if (r[i1][j] * r[i1][j] + r[i2][j] * r[i2][j] < MIN_CROSS_AXIS_LENGTH_SQ) {
                continue;
            }
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const double gap = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            const double rate = v[i2] * r[i1][j] - v[i1] * r[i2][j];
            const double reach =
                ea[i1] * ar[i2][j] + ea[i2] * ar[i1][j] + eb[j1] * ar[i][j2] + eb[j2] * ar[i][j1];
            if (!allows(6 + 3 * i + j, gap, rate, reach)) {
                return std::nullopt;
            }
        }
    }
    if (tEnter <= 0.0) {
        return startOverlap(a.centre, dir);
    }
    const dvec3 axis = enterAxis < 3   ? a.axis[enterAxis]
                       : enterAxis < 6 ? b.axis[enterAxis - 3]
                                       : glm::cross(a.axis[(enterAxis - 6) / 3], b.axis[(enterAxis - 6) % 3]);
    ContactD out;
    out.distance = tEnter;
    // The last axis to close was separating at t = 0, so the sign of its gap
    // says which side b is on.
    out.normal = glm::normalize(axis) * (enterGap > 0.0 ? -1.0 : 1.0);
    out.pointPending = true;
    return out;
}

ContactD finishBoxBox(ContactD c, const BoxD& a, dvec3 dir, const BoxD& b) {
    if (c.pointPending) {
        BoxD moved = a;
        moved.centre = a.centre + dir * c.distance;
        c.point = boxBoxContactPoint(moved, b, c.normal);
        c.pointPending = false;
    }
    return c;
}

std::optional<ContactD> sweepBoxBox(const BoxD& a, dvec3 dir, double tMax, const BoxD& b) {
    std::optional<ContactD> c = boxBoxImpact(a, dir, tMax, b);
    if (c) {
        *c = finishBoxBox(*c, a, dir, b);
    }
    return c;
}

// ---------------------------------------------------------------------------
// World query helpers

bool considered(const Collider& c, std::uint32_t mask) {
    // The shift amount is reduced first so that an out-of-range layer is a
    // plain reject rather than undefined behaviour.
    const bool inRange = c.layer < LAYER_COUNT;
    return !c.isTrigger & inRange & (((mask >> (c.layer & (LAYER_COUNT - 1))) & 1u) != 0);
}

// Could a sphere of `radius` swept from `origin` along unit `dir` for
// `length` touch the collider's bounding sphere?
bool sweptBoundsTouch(glm::vec3 origin, glm::vec3 dir, float length, float radius, const Collider& c) {
    const glm::vec3 m = c.BoundingCentre() - origin;
    const float s = std::min(length, std::max(0.0f, glm::dot(m, dir)));
    const glm::vec3 e = m - dir * s;
    const float r = (radius + c.BoundingRadius()) * (1.0f + CULL_SLACK) + CULL_SLACK;
    return glm::dot(e, e) <= r * r;
}

// `query` must already carry the culling slack (see padded()).
bool aabbsTouch(const Aabb& query, const Aabb& b) {
    return b.min.x <= query.max.x && query.min.x <= b.max.x && b.min.y <= query.max.y &&
           query.min.y <= b.max.y && b.min.z <= query.max.z && query.min.z <= b.max.z;
}

// Grows a query box by the culling slack so that the float bounds of the
// colliders can only err towards running the exact test.
Aabb padded(Aabb a) {
    const glm::vec3 pad = CULL_SLACK * (glm::vec3(1.0f) + glm::abs(a.min) + glm::abs(a.max));
    return {a.min - pad, a.max + pad};
}

// Bounds of a sphere of `radius` swept from `origin` along unit `dir`.
Aabb sweptBounds(glm::vec3 origin, glm::vec3 dir, float length, float radius) {
    // An infinite cast would turn zero direction components into NaN.
    const glm::vec3 end = origin + dir * std::min(length, 1e30f);
    return padded({glm::min(origin, end) - radius, glm::max(origin, end) + radius});
}

Aabb boxBounds(const Obb& b) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(b.rotation));
    const glm::vec3 h = glm::abs(b.halfExtents);
    glm::vec3 extent(0.0f);
    for (int i = 0; i < 3; ++i) {
        extent += glm::abs(m[i]) * h[i];
    }
    return {b.centre - extent, b.centre + extent};
}

Hit makeHit(const Contact& c, std::size_t index, const Collider& collider) {
    return {c.point, c.normal, c.distance, static_cast<std::uint32_t>(index), collider.userData};
}

glm::vec3 unitOrZeroF(glm::vec3 v) {
    const float len = glm::length(v);
    return len > 0.0f ? v / len : glm::vec3(0.0f);
}

// Culling runs in two stages: a bounds-box test over the colliders with no
// calls in the loop (so the query stays in registers; most colliders fail the
// first compare), collecting survivors into a small buffer; then the tighter
// swept-sphere test and the exact test on those.
constexpr std::size_t CULL_CHUNK = 64;

std::size_t cullChunk(std::span<const Collider> world, std::size_t begin, std::uint32_t mask,
                      const Aabb& query, std::uint32_t (&survivors)[CULL_CHUNK]) {
    const std::size_t end = std::min(world.size(), begin + CULL_CHUNK);
    std::size_t count = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const Collider& c = world[i];
        survivors[count] = static_cast<std::uint32_t>(i);
        count += static_cast<std::size_t>(considered(c, mask) && aabbsTouch(query, c.Bounds()));
    }
    return count;
}

// Runs `exact(collider, limit)` on every considered collider whose bounds the
// swept query could reach before the best hit so far, then `finish` on the
// winner. Index order, so ties go to the lower index.
template <class Exact, class Finish>
std::optional<Hit> firstHit(std::span<const Collider> world, std::uint32_t mask, glm::vec3 origin,
                            glm::vec3 dir, float maxDistance, float queryRadius, Exact&& exact,
                            Finish&& finish) {
    std::optional<ContactD> best;
    std::uint32_t bestIndex = 0;
    double limit = maxDistance;
    const Aabb sweep = sweptBounds(origin, dir, maxDistance, queryRadius);
    std::uint32_t survivors[CULL_CHUNK];
    for (std::size_t begin = 0; begin < world.size(); begin += CULL_CHUNK) {
        const std::size_t count = cullChunk(world, begin, mask, sweep, survivors);
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t i = survivors[k];
            const Collider& c = world[i];
            if (!sweptBoundsTouch(origin, dir, static_cast<float>(limit), queryRadius, c)) {
                continue;
            }
            std::optional<ContactD> contact = exact(c, limit);
            if (contact && (!best || contact->distance < best->distance)) {
                best = contact;
                bestIndex = i;
                limit = contact->distance;
            }
        }
    }
    if (!best) {
        return std::nullopt;
    }
    const Collider& c = world[bestIndex];
    return makeHit(toContact(finish(*best, c)), bestIndex, c);
}

// May leave the point pending; see finishBoxAgainst.
std::optional<ContactD> boxAgainst(const BoxD& box, dvec3 dir, double tMax, const Collider& target) {
    if (target.Shape() == ShapeType::Box) {
        return boxBoxImpact(box, dir, tMax, toBoxD(target));
    }
    return sweepBoxBall(box, dir, tMax, toBallD(target.AsSphere()));
}

ContactD finishBoxAgainst(const ContactD& c, const BoxD& box, dvec3 dir, const Collider& target) {
    return c.pointPending ? finishBoxBox(c, box, dir, toBoxD(target)) : c;
}

std::optional<ContactD> ballAgainst(const BallD& ball, dvec3 dir, double tMax, const Collider& target) {
    if (target.Shape() == ShapeType::Box) {
        return sweepBallBox(ball, dir, tMax, toBoxD(target));
    }
    return sweepBallBall(ball, dir, tMax, toBallD(target.AsSphere()));
}

} // namespace

// ---------------------------------------------------------------------------
// Shapes

Obb WorldBox(const Pose& owner, glm::vec3 localCentre, glm::vec3 size) {
    Obb out;
    out.rotation = glm::normalize(owner.rotation);
    out.centre = owner.position + out.rotation * (owner.lossyScale * localCentre);
    out.halfExtents = glm::abs(owner.lossyScale * size) * 0.5f;
    return out;
}

Sphere WorldSphere(const Pose& owner, glm::vec3 localCentre, float radius) {
    const glm::vec3 s = glm::abs(owner.lossyScale);
    Sphere out;
    out.centre = owner.position + glm::normalize(owner.rotation) * (owner.lossyScale * localCentre);
    out.radius = std::abs(radius) * std::max(s.x, std::max(s.y, s.z));
    return out;
}

Collider Collider::MakeBox(const Obb& box, std::uint32_t layer, bool isTrigger, void* userData) {
    Collider c;
    c.SetBox(box);
    c.layer = layer;
    c.isTrigger = isTrigger;
    c.userData = userData;
    return c;
}

Collider Collider::MakeSphere(const Sphere& sphere, std::uint32_t layer, bool isTrigger, void* userData) {
    Collider c;
    c.SetSphere(sphere);
    c.layer = layer;
    c.isTrigger = isTrigger;
    c.userData = userData;
    return c;
}

void Collider::SetBox(const Obb& box) {
    type_ = ShapeType::Box;
    box_.centre = box.centre;
    box_.rotation = glm::normalize(box.rotation);
    box_.halfExtents = glm::abs(box.halfExtents);
    boxAxes_ = axesOf(box_.rotation);
    bounds_ = boxBounds(box_);
    boundingCentre_ = box_.centre;
    boundingRadius_ = glm::length(box_.halfExtents);
}

void Collider::SetSphere(const Sphere& sphere) {
    type_ = ShapeType::Sphere;
    sphere_.centre = sphere.centre;
    sphere_.radius = std::abs(sphere.radius);
    bounds_ = {sphere_.centre - sphere_.radius, sphere_.centre + sphere_.radius};
    boundingCentre_ = sphere_.centre;
    boundingRadius_ = sphere_.radius;
}

// ---------------------------------------------------------------------------
// Overlap

bool Overlaps(const Obb& a, const Obb& b) { return overlapBoxBox(toBoxD(a), toBoxD(b)); }
bool Overlaps(const Sphere& a, const Obb& b) { return overlapBallBox(toBallD(a), toBoxD(b)); }
bool Overlaps(const Obb& a, const Sphere& b) { return overlapBallBox(toBallD(b), toBoxD(a)); }
bool Overlaps(const Sphere& a, const Sphere& b) { return overlapBallBall(toBallD(a), toBallD(b)); }

bool Overlaps(const Collider& a, const Collider& b) {
    if (a.Shape() == ShapeType::Box) {
        return b.Shape() == ShapeType::Box ? overlapBoxBox(toBoxD(a), toBoxD(b))
                                           : overlapBallBox(toBallD(b.AsSphere()), toBoxD(a));
    }
    return b.Shape() == ShapeType::Box ? overlapBallBox(toBallD(a.AsSphere()), toBoxD(b))
                                       : overlapBallBall(toBallD(a.AsSphere()), toBallD(b.AsSphere()));
}

// ---------------------------------------------------------------------------
// Single-shape casts

namespace {

struct Segment {
    BallD start;
    dvec3 dir;
    double length;
};

Segment toSegment(glm::vec3 from, glm::vec3 to) {
    const dvec3 delta = dvec3(to) - dvec3(from);
    const double len = glm::length(delta);
    return {{dvec3(from), 0.0}, len > 0.0 ? delta / len : dvec3(0.0), len};
}

} // namespace

std::optional<Contact> CastSegment(glm::vec3 from, glm::vec3 to, const Obb& target) {
    const Segment s = toSegment(from, to);
    return toContact(sweepBallBox(s.start, s.dir, s.length, toBoxD(target)));
}

std::optional<Contact> CastSegment(glm::vec3 from, glm::vec3 to, const Sphere& target) {
    const Segment s = toSegment(from, to);
    return toContact(sweepBallBall(s.start, s.dir, s.length, toBallD(target)));
}

std::optional<Contact> CastSegment(glm::vec3 from, glm::vec3 to, const Collider& target) {
    return target.Shape() == ShapeType::Box ? CastSegment(from, to, target.AsBox())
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

std::optional<Contact> CastBox(const Obb& box, glm::vec3 direction, float maxDistance,
                               const Collider& target) {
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
                                  const Collider& target) {
    const dvec3 dir = unitOrZero(direction);
    return toContact(ballAgainst(toBallD(sphere), dir, maxDistanceFor(dir, maxDistance), target));
}

std::optional<Contact> CastShape(const Collider& moving, glm::vec3 direction, float maxDistance,
                                 const Collider& target) {
    return moving.Shape() == ShapeType::Box ? CastBox(moving.AsBox(), direction, maxDistance, target)
                                            : CastSphere(moving.AsSphere(), direction, maxDistance, target);
}

// ---------------------------------------------------------------------------
// World queries

std::optional<Hit> LineCast(std::span<const Collider> world, glm::vec3 from, glm::vec3 to,
                            std::uint32_t layerMask) {
    const Segment s = toSegment(from, to);
    const glm::vec3 dirF(s.dir);
    return firstHit(
        world, layerMask, from, dirF, static_cast<float>(s.length), 0.0f,
        [&](const Collider& c, double limit) { return ballAgainst(s.start, s.dir, limit, c); },
        [](const ContactD& c, const Collider&) { return c; });
}

std::optional<Hit> BoxCast(std::span<const Collider> world, const Obb& box, glm::vec3 direction,
                           float maxDistance, std::uint32_t layerMask) {
    const BoxD query = toBoxD(box);
    const dvec3 dir = unitOrZero(direction);
    const float limit = static_cast<float>(maxDistanceFor(dir, maxDistance));
    if (!(limit >= 0.0f)) {
        return std::nullopt;
    }
    return firstHit(
        world, layerMask, box.centre, unitOrZeroF(direction), limit, glm::length(box.halfExtents),
        [&](const Collider& c, double lim) { return boxAgainst(query, dir, lim, c); },
        [&](const ContactD& c, const Collider& target) { return finishBoxAgainst(c, query, dir, target); });
}

std::size_t BoxCastAll(std::span<const Collider> world, const Obb& box, glm::vec3 direction,
                       float maxDistance, std::vector<Hit>& hits, std::uint32_t layerMask) {
    hits.clear();
    const BoxD query = toBoxD(box);
    const dvec3 dir = unitOrZero(direction);
    const double limit = maxDistanceFor(dir, maxDistance);
    if (!(limit >= 0.0)) {
        return 0;
    }
    const glm::vec3 dirF = unitOrZeroF(direction);
    const float limitF = static_cast<float>(limit);
    const float radius = glm::length(box.halfExtents);
    const Aabb sweep = sweptBounds(box.centre, dirF, limitF, radius);
    std::uint32_t survivors[CULL_CHUNK];
    for (std::size_t begin = 0; begin < world.size(); begin += CULL_CHUNK) {
        const std::size_t count = cullChunk(world, begin, layerMask, sweep, survivors);
        for (std::size_t k = 0; k < count; ++k) {
            const Collider& c = world[survivors[k]];
            if (!sweptBoundsTouch(box.centre, dirF, limitF, radius, c)) {
                continue;
            }
            if (const std::optional<ContactD> contact = boxAgainst(query, dir, limit, c)) {
                hits.push_back(
                    makeHit(toContact(finishBoxAgainst(*contact, query, dir, c)), survivors[k], c));
            }
        }
    }
    return hits.size();
}

std::optional<Hit> SphereCast(std::span<const Collider> world, const Sphere& sphere, glm::vec3 direction,
                              float maxDistance, std::uint32_t layerMask) {
    const BallD query = toBallD(sphere);
    const dvec3 dir = unitOrZero(direction);
    const float limit = static_cast<float>(maxDistanceFor(dir, maxDistance));
    if (!(limit >= 0.0f)) {
        return std::nullopt;
    }
    return firstHit(
        world, layerMask, sphere.centre, unitOrZeroF(direction), limit, static_cast<float>(query.radius),
        [&](const Collider& c, double lim) { return ballAgainst(query, dir, lim, c); },
        [](const ContactD& c, const Collider&) { return c; });
}

bool OverlapBox(std::span<const Collider> world, const Obb& box, std::uint32_t layerMask) {
    const BoxD query = toBoxD(box);
    const Aabb bounds = padded(boxBounds(box));
    std::uint32_t survivors[CULL_CHUNK];
    for (std::size_t begin = 0; begin < world.size(); begin += CULL_CHUNK) {
        const std::size_t count = cullChunk(world, begin, layerMask, bounds, survivors);
        for (std::size_t k = 0; k < count; ++k) {
            const Collider& c = world[survivors[k]];
            const bool hit = c.Shape() == ShapeType::Box ? overlapBoxBox(query, toBoxD(c))
                                                         : overlapBallBox(toBallD(c.AsSphere()), query);
            if (hit) {
                return true;
            }
        }
    }
    return false;
}

} // namespace engine::physics
