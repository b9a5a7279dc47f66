// Box against box: the swept separating-axis impact and the contact point.
#include "platform/physics/exact.h"

#include <algorithm>
#include <cmath>

namespace engine::physics::exact {
namespace {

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
} // namespace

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
} // namespace engine::physics::exact
