// Static overlap tests.
#include "platform/physics/exact.h"

#include <cmath>

namespace engine::physics {
namespace exact {

// Decides whether two shapes overlap, touching included. The public overloads convert their
// arguments to double-precision forms and pass them to a box-box, ball-box or ball-ball kernel.
// The box-box kernel returns false at the first axis that shows a gap, and true only when none of
// the 15 does.
bool overlapBoxBox(const BoxD& a, const BoxD& b) {
    // Classic 15-axis test with everything expressed in a's frame.
    double r[3][3];
    double ar[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axis[i], b.axis[j]);
            // Near-parallel edges give a cross axis of almost zero length, where both sides of the
            // test shrink to rounding noise; the slack keeps that noise from passing for a gap.
            ar[i][j] = std::abs(r[i][j]) + SAT_SLACK;
        }
    }
    const dvec3 t = a.toLocalDir(b.centre - a.centre);
    const dvec3& ea = a.half;
    const dvec3& eb = b.half;

    for (int i = 0; i < 3; ++i) {
        const double rb = eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2];
        // Strict, so touching boxes go on to the next axis: aligned half sizes of 1 with centres 2
        // apart on x do not exceed 1 + 1.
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
            // The cross axis is not normalised; s, ra and rb all scale with its length, so the
            // comparison still holds.
            const double s = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::abs(s) > ra + rb) {
                return false;
            }
        }
    }
    return true;
}

bool overlapBallBox(const BallD& s, const BoxD& b) {
    const dvec3 p = b.toLocal(s.centre);
    const dvec3 d = p - closestLocal(p, b.half);
    // Squared lengths avoid a root. With half sizes of 1, p = (3, 0, 0) and radius 2, d is 2 long
    // and 4 <= 4 counts as touching.
    return glm::dot(d, d) <= s.radius * s.radius;
}

bool overlapBallBall(const BallD& a, const BallD& b) {
    const dvec3 d = a.centre - b.centre;
    const double r = a.radius + b.radius;
    return glm::dot(d, d) <= r * r;
}
} // namespace exact

using namespace exact;

bool Overlaps(const Obb& a, const Obb& b) { return overlapBoxBox(toBoxD(a), toBoxD(b)); }
bool Overlaps(const Sphere& a, const Obb& b) { return overlapBallBox(toBallD(a), toBoxD(b)); }
bool Overlaps(const Obb& a, const Sphere& b) { return overlapBallBox(toBallD(b), toBoxD(a)); }
bool Overlaps(const Sphere& a, const Sphere& b) { return overlapBallBall(toBallD(a), toBallD(b)); }

bool Overlaps(const Shape& a, const Shape& b) {
    // Whatever is not a box is read as a sphere. The mixed kernel takes the ball first, so box
    // against sphere swaps its arguments.
    if (a.Type() == ShapeType::Box) {
        return b.Type() == ShapeType::Box ? overlapBoxBox(toBoxD(a), toBoxD(b))
                                          : overlapBallBox(toBallD(b.AsSphere()), toBoxD(a));
    }
    return b.Type() == ShapeType::Box ? overlapBallBox(toBallD(a.AsSphere()), toBoxD(b))
                                      : overlapBallBall(toBallD(a.AsSphere()), toBallD(b.AsSphere()));
}

} // namespace engine::physics
