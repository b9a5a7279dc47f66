#include "platform/physics/geometry.h"
#include "testkit/engine/sweep_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace engine::physics;
namespace check = engine::physics::sweep_check;

constexpr float TOL = 1e-4f;
const float ROOT2 = std::sqrt(2.0f);
const glm::quat IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};
const glm::vec3 X{1.0f, 0.0f, 0.0f};
const glm::vec3 Y{0.0f, 1.0f, 0.0f};
const glm::vec3 Z{0.0f, 0.0f, 1.0f};

glm::quat about(glm::vec3 axis, float degrees) { return glm::angleAxis(glm::radians(degrees), axis); }

Obb cube(glm::vec3 centre, float half, glm::quat rotation = IDENTITY) {
    return {centre, rotation, glm::vec3(half)};
}

void expectNear(glm::vec3 actual, glm::vec3 expected, float tol = TOL) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// Distance from p to the shape's surface, whichever side p is on.
float surfaceDistance(const Shape& c, glm::vec3 p) {
    if (c.Type() == ShapeType::Sphere) {
        return std::abs(glm::length(p - c.AsSphere().centre) - c.AsSphere().radius);
    }
    const Obb& b = c.AsBox();
    const glm::vec3 q = glm::inverse(b.rotation) * (p - b.centre);
    const glm::vec3 clamped = glm::clamp(q, -b.halfExtents, b.halfExtents);
    if (clamped != q) {
        return glm::length(q - clamped);
    }
    const glm::vec3 inside = b.halfExtents - glm::abs(q);
    return std::min(inside.x, std::min(inside.y, inside.z));
}

// Largest value of dot(x, dir) over the shape.
float support(const Shape& c, glm::vec3 dir) {
    if (c.Type() == ShapeType::Sphere) {
        return glm::dot(c.AsSphere().centre, dir) + c.AsSphere().radius;
    }
    const Obb& b = c.AsBox();
    const glm::mat3 m = glm::mat3_cast(b.rotation);
    return glm::dot(b.centre, dir) + b.halfExtents.x * std::abs(glm::dot(m[0], dir)) +
           b.halfExtents.y * std::abs(glm::dot(m[1], dir)) + b.halfExtents.z * std::abs(glm::dot(m[2], dir));
}

// ---------------------------------------------------------------------------

TEST(PhysicsShapes, WorldBoxAndSphereApplyOwnerPoseAndLossyScale) {
    // 90 degrees about +y takes local +x to world -z and local +z to world +x.
    const Pose owner{{1.0f, 2.0f, 3.0f}, about(Y, 90.0f), {2.0f, 1.0f, -3.0f}};

    const Obb box = WorldBox(owner, {1.0f, 0.0f, 1.0f}, {1.0f, 2.0f, 1.0f});
    expectNear(box.centre, {-2.0f, 2.0f, 1.0f});
    expectNear(box.halfExtents, {1.0f, 1.0f, 1.5f});
    expectNear(box.rotation * X, -Z);

    const Sphere sphere = WorldSphere(owner, {1.0f, 0.0f, 1.0f}, 0.5f);
    expectNear(sphere.centre, {-2.0f, 2.0f, 1.0f});
    EXPECT_NEAR(sphere.radius, 1.5f, TOL);
}

TEST(PhysicsShapes, ColliderBoundsFollowTheShape) {
    Shape c = Shape::MakeBox(cube({1.0f, 0.0f, 0.0f}, 1.0f, about(Y, 45.0f)), 3, true);
    EXPECT_EQ(c.Type(), ShapeType::Box);
    EXPECT_EQ(c.layer, 3u);
    EXPECT_TRUE(c.isTrigger);
    expectNear(c.Bounds().min, {1.0f - ROOT2, -1.0f, -ROOT2});
    expectNear(c.Bounds().max, {1.0f + ROOT2, 1.0f, ROOT2});
    EXPECT_NEAR(c.BoundingRadius(), std::sqrt(3.0f), TOL);

    c.SetSphere({{0.0f, 5.0f, 0.0f}, 2.0f});
    EXPECT_EQ(c.Type(), ShapeType::Sphere);
    expectNear(c.Bounds().min, {-2.0f, 3.0f, -2.0f});
    expectNear(c.Bounds().max, {2.0f, 7.0f, 2.0f});
    EXPECT_EQ(c.layer, 3u);
}

// ---------------------------------------------------------------------------

TEST(PhysicsOverlap, BoxBox) {
    // Two unit-half cubes, one turned 45 degrees about z (an edge along z at
    // x = +sqrt 2) and one 45 degrees about y (an edge along y at its -x).
    // Between x = 2 sqrt 2 and about 3.83 only the cross axis of those two
    // edges separates them.
    const Obb diamondZ = cube({0.0f, 0.0f, 0.0f}, 1.0f, about(Z, 45.0f));
    struct Case {
        const char* name;
        Obb a;
        Obb b;
        bool expected;
    };
    const Case cases[] = {
        {"apart along x", cube({0, 0, 0}, 1), cube({2.5f, 0, 0}, 1), false},
        {"faces touching", cube({0, 0, 0}, 1), cube({2.0f, 0, 0}, 1), true},
        {"nested", cube({0, 0, 0}, 2), cube({0.5f, 0, 0}, 0.25f), true},
        {"corner reaches", cube({0, 0, 0}, 1), cube({2.4f, 0, 0}, 1, about(Y, 45.0f)), true},
        {"corner short", cube({0, 0, 0}, 1), cube({2.45f, 0, 0}, 1, about(Y, 45.0f)), false},
        {"edges crossing", diamondZ, cube({2.7f, 0, 0}, 1, about(Y, 45.0f)), true},
        {"edges apart, only the cross axis separates", diamondZ, cube({3.0f, 0, 0}, 1, about(Y, 45.0f)),
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Overlaps(c.a, c.b), c.expected) << c.name;
        EXPECT_EQ(Overlaps(c.b, c.a), c.expected) << c.name << " (swapped)";
    }
}

TEST(PhysicsOverlap, SphereBoxAndSphereSphere) {
    const Obb box = cube({0, 0, 0}, 1);
    struct Case {
        const char* name;
        Sphere s;
        bool expected;
    };
    const Case boxCases[] = {
        {"touching a face", {{1.5f, 0, 0}, 0.5f}, true},
        {"short of a face", {{1.5f, 0, 0}, 0.4999f}, false},
        // Inside the corner's bounding box but beyond the rounded corner.
        {"beside a corner", {{1.5f, 1.5f, 1.5f}, 0.8f}, false},
        {"reaching a corner", {{1.5f, 1.5f, 1.5f}, 0.9f}, true},
        {"centre inside", {{0.2f, 0.2f, 0.2f}, 0.01f}, true},
    };
    for (const Case& c : boxCases) {
        EXPECT_EQ(Overlaps(c.s, box), c.expected) << c.name;
        EXPECT_EQ(Overlaps(box, c.s), c.expected) << c.name;
    }
    // A box turned 45 degrees puts its corner edge at x = sqrt 2.
    EXPECT_TRUE(Overlaps(Sphere{{ROOT2 + 0.4f, 0, 0}, 0.41f}, cube({0, 0, 0}, 1, about(Y, 45.0f))));
    EXPECT_FALSE(Overlaps(Sphere{{ROOT2 + 0.4f, 0, 0}, 0.39f}, cube({0, 0, 0}, 1, about(Y, 45.0f))));

    EXPECT_TRUE(Overlaps(Sphere{{0, 0, 0}, 1.0f}, Sphere{{3.0f, 0, 0}, 2.0f}));
    EXPECT_FALSE(Overlaps(Sphere{{0, 0, 0}, 1.0f}, Sphere{{3.0f, 0, 0}, 1.99f}));
}

// ---------------------------------------------------------------------------

TEST(PhysicsLineCast, FirstHitAlongTheSegmentWithPointAndNormal) {
    // Turned 30 degrees about y, the box is entered through its local -z face,
    // at 0.5 / cos 30 before its centre.
    const std::vector<Shape> world = {
        Shape::MakeSphere({{0, 0, 10.0f}, 1.0f}),
        Shape::MakeBox(cube({0, 0, 5.0f}, 0.5f, about(Y, 30.0f))),
        Shape::MakeSphere({{3.0f, 0, 2.0f}, 1.0f}),
    };
    const std::optional<Hit> hit = LineCast(world, {0, 0, 0}, {0, 0, 20.0f});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->colliderIndex, 1u);
    EXPECT_NEAR(hit->distance, 5.0f - 0.5f / std::cos(glm::radians(30.0f)), TOL);
    expectNear(hit->point, {0, 0, hit->distance});
    expectNear(hit->normal, about(Y, 30.0f) * -Z);

    // From the far end the sphere is hit first.
    const std::optional<Hit> back = LineCast(world, {0, 0, 20.0f}, {0, 0, 0});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->colliderIndex, 0u);
    EXPECT_NEAR(back->distance, 9.0f, TOL);
    expectNear(back->normal, Z);
}

TEST(PhysicsLineCast, Spheres) {
    const Sphere s{{0, 0, 0}, 1.0f};
    // Off-centre: enters where x = -sqrt(1 - 0.25).
    std::optional<Contact> c = CastSegment({-5.0f, 0.5f, 0}, {5.0f, 0.5f, 0}, s);
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->distance, 5.0f - std::sqrt(0.75f), TOL);
    expectNear(c->normal, {-std::sqrt(0.75f), 0.5f, 0});
    expectNear(c->point, {-std::sqrt(0.75f), 0.5f, 0});
    // Tangent line touches at one point.
    c = CastSegment({-5.0f, 1.0f, 0}, {5.0f, 1.0f, 0}, s);
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->distance, 5.0f, 1e-3f);
    expectNear(c->normal, Y, 1e-3f);
    EXPECT_FALSE(CastSegment({-5.0f, 1.001f, 0}, {5.0f, 1.001f, 0}, s));
    // Pointing away.
    EXPECT_FALSE(CastSegment({-5.0f, 0, 0}, {-10.0f, 0, 0}, s));
}

TEST(PhysicsLineCast, SegmentEndsAndStartInside) {
    const Obb box = cube({0, 0, 0}, 1);
    // Ending exactly on the face still touches; ending just short does not.
    const std::optional<Contact> touching = CastSegment({-5.0f, 0, 0}, {-1.0f, 0, 0}, box);
    ASSERT_TRUE(touching);
    EXPECT_FLOAT_EQ(touching->distance, 4.0f);
    EXPECT_FALSE(CastSegment({-5.0f, 0, 0}, {-1.001f, 0, 0}, box));
    // Running along the top face touches it from its edge on.
    const std::optional<Contact> along = CastSegment({-5.0f, 1.0f, 0}, {5.0f, 1.0f, 0}, box);
    ASSERT_TRUE(along);
    EXPECT_FLOAT_EQ(along->distance, 4.0f);

    // Starting inside: distance 0, the segment's start, against the direction.
    for (const Shape& target : {Shape::MakeBox(box), Shape::MakeSphere({{0, 0, 0}, 1.0f})}) {
        const std::optional<Contact> inside = CastSegment({0.5f, 0, 0}, {0.5f, 0, 4.0f}, target);
        ASSERT_TRUE(inside);
        EXPECT_EQ(inside->distance, 0.0f);
        expectNear(inside->point, {0.5f, 0, 0});
        expectNear(inside->normal, -Z);
    }
    // A zero-length segment is a point test.
    EXPECT_TRUE(CastSegment({0.5f, 0, 0}, {0.5f, 0, 0}, box));
    EXPECT_FALSE(CastSegment({1.5f, 0, 0}, {1.5f, 0, 0}, box));
}

// ---------------------------------------------------------------------------

TEST(PhysicsBoxCast, FaceEdgeAndCrossingEdgeContacts) {
    struct Case {
        const char* name;
        Obb moving;
        Obb target;
        float distance;
        glm::vec3 point;
        glm::vec3 normal;
    };
    const Case cases[] = {
        // The point is the middle of the overlapping face patch.
        {"face on face", cube({-5.0f, 0.2f, 0}, 0.5f), cube({0, 0, 0}, 1), 3.5f, {-1.0f, 0.2f, 0}, -X},
        // The target's vertical corner edge meets the moving face; the point
        // is the middle of the part of that edge the face covers.
        {"edge on face",
         cube({-5.0f, 0.2f, 0}, 0.5f),
         cube({0, 0, 0}, 1, about(Y, 45.0f)),
         5.0f - 0.5f - ROOT2,
         {-ROOT2, 0.2f, 0},
         -X},
        // An edge along z meets an edge along y where they cross.
        {"edge across edge",
         cube({-5.0f, 0.3f, 0.2f}, 0.5f, about(Z, 45.0f)),
         cube({0, 0, 0}, 1, about(Y, 45.0f)),
         5.0f - 0.5f * ROOT2 - ROOT2,
         {-ROOT2, 0.3f, 0},
         -X},
    };
    for (const Case& c : cases) {
        const std::optional<Contact> hit = CastBox(c.moving, X, 10.0f, c.target);
        ASSERT_TRUE(hit) << c.name;
        EXPECT_NEAR(hit->distance, c.distance, TOL) << c.name;
        expectNear(hit->point, c.point);
        expectNear(hit->normal, c.normal);
    }

    // A tilted box reaches the face x = -1 first with its furthest corner.
    const Obb tilted = cube({-3.0f, 0.1f, 0}, 0.5f, about(Z, 30.0f) * about(Y, 20.0f));
    const glm::mat3 m = glm::mat3_cast(tilted.rotation);
    const float reach = 0.5f * (std::abs(m[0].x) + std::abs(m[1].x) + std::abs(m[2].x));
    const std::optional<Contact> hit = CastBox(tilted, X, 10.0f, cube({0, 0, 0}, 1));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, -1.0f - (-3.0f + reach), TOL);
    expectNear(hit->normal, -X);
    EXPECT_NEAR(hit->point.x, -1.0f, TOL);
    // That corner: the one furthest along +x.
    glm::vec3 corner = tilted.centre + X * hit->distance;
    for (int i = 0; i < 3; ++i) {
        corner += m[i] * (m[i].x > 0.0f ? 0.5f : -0.5f);
    }
    expectNear(hit->point, corner);
}

TEST(PhysicsBoxCast, AgainstSpheres) {
    const Sphere ball{{0, 0, 0}, 1.0f};
    // Face first.
    std::optional<Contact> hit = CastBox(cube({-5.0f, 0.3f, 0}, 1), X, 10.0f, ball);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 3.0f, TOL);
    expectNear(hit->point, -X);
    expectNear(hit->normal, -X);
    // Corner first: the corner nearest the sphere is (x, 0.5, 0.5), which
    // meets the sphere at x = -sqrt 0.5.
    hit = CastBox(cube({-5.0f, 1.5f, 1.5f}, 1), X, 10.0f, ball);
    ASSERT_TRUE(hit);
    const float r = std::sqrt(0.5f);
    EXPECT_NEAR(hit->distance, 4.0f - r, TOL);
    expectNear(hit->point, {-r, 0.5f, 0.5f});
    expectNear(hit->normal, {-r, 0.5f, 0.5f});
    // Passing beside the sphere.
    EXPECT_FALSE(CastBox(cube({-5.0f, 1.75f, 1.75f}, 1), X, 10.0f, ball));
}

TEST(PhysicsBoxCast, MaxDistanceAndStartOverlap) {
    const Obb moving = cube({-5.0f, 0, 0}, 0.5f);
    for (const Shape& target : {Shape::MakeBox(cube({0, 0, 0}, 1)), Shape::MakeSphere({{0, 0, 0}, 1.0f})}) {
        // Contact at exactly 3.5.
        EXPECT_TRUE(CastBox(moving, X, 3.5f, target));
        EXPECT_FALSE(CastBox(moving, X, 3.49f, target));
        EXPECT_FALSE(CastBox(moving, -X, 100.0f, target));
        EXPECT_FALSE(CastBox(moving, X, -1.0f, target));
        // Infinite reach.
        EXPECT_TRUE(CastBox(moving, X, INFINITY, target));

        const Obb inside = cube({0.8f, 0, 0}, 0.5f, about(Y, 10.0f));
        const std::optional<Contact> start = CastBox(inside, Y, 4.0f, target);
        ASSERT_TRUE(start);
        EXPECT_EQ(start->distance, 0.0f);
        expectNear(start->point, inside.centre);
        expectNear(start->normal, -Y);
        // A zero direction only reports a start overlap.
        EXPECT_TRUE(CastBox(inside, glm::vec3(0.0f), 4.0f, target));
        EXPECT_FALSE(CastBox(moving, glm::vec3(0.0f), 4.0f, target));
    }
    // Directions need not be unit; distances are still along the path.
    const std::optional<Contact> scaled = CastBox(moving, X * 7.0f, 10.0f, cube({0, 0, 0}, 1));
    ASSERT_TRUE(scaled);
    EXPECT_NEAR(scaled->distance, 3.5f, TOL);
}

TEST(PhysicsBoxCast, WorldFirstHitAndAllHits) {
    int tags[5] = {};
    const std::vector<Shape> world = {
        Shape::MakeBox(cube({6.0f, 0, 0}, 1), 0, false, &tags[0]),
        Shape::MakeSphere({{2.0f, 0, 0}, 0.5f}, 0, false, &tags[1]),
        Shape::MakeBox(cube({1.0f, 0, 0}, 0.2f), 0, true, &tags[2]),    // trigger
        Shape::MakeSphere({{4.0f, 0.5f, 0}, 0.5f}, 5, false, &tags[3]), // other layer
        Shape::MakeBox(cube({20.0f, 0, 0}, 1), 0, false, &tags[4]),     // out of reach
    };
    const Obb moving = cube({-2.0f, 0, 0}, 0.5f);

    const std::optional<Hit> first = BoxCast(world, moving, X, 10.0f, 1u);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->colliderIndex, 1u);
    EXPECT_EQ(first->userData, &tags[1]);
    EXPECT_NEAR(first->distance, 3.0f, TOL);

    // The caller's vector is overwritten, and its storage reused.
    std::vector<Hit> hits(8);
    hits.reserve(16);
    const Hit* storage = hits.data();
    ASSERT_EQ(BoxCastAll(world, moving, X, 10.0f, hits, 1u), 2u);
    EXPECT_EQ(hits.data(), storage);
    EXPECT_EQ(hits[0].colliderIndex, 0u);
    EXPECT_NEAR(hits[0].distance, 6.5f, TOL);
    EXPECT_EQ(hits[0].userData, &tags[0]);
    EXPECT_EQ(hits[1].colliderIndex, 1u);
    EXPECT_NEAR(hits[1].distance, 3.0f, TOL);

    // All layers brings in the sphere on layer 5.
    EXPECT_EQ(BoxCastAll(world, moving, X, 10.0f, hits), 3u);
    // Nothing in the way: empty.
    EXPECT_EQ(BoxCastAll(world, moving, -X, 10.0f, hits), 0u);
    EXPECT_TRUE(hits.empty());
    EXPECT_FALSE(BoxCast(world, moving, -X, 10.0f));
}

// ---------------------------------------------------------------------------

TEST(PhysicsSphereCast, AgainstBoxFacesEdgesAndCorners) {
    // Radius 0.5 against a unit-half cube. Past the edge the centre must come
    // within 0.5 of the edge line; past a corner within 0.5 of the corner.
    const float corner = std::sqrt(0.25f - 0.08f);
    struct Case {
        const char* name;
        glm::vec3 from;
        float distance;
        glm::vec3 point;
        glm::vec3 normal;
    };
    const Case cases[] = {
        {"face", {-5.0f, 0.3f, 0.2f}, 3.5f, {-1.0f, 0.3f, 0.2f}, -X},
        {"edge", {-5.0f, 1.3f, 0}, 3.6f, {-1.0f, 1.0f, 0}, {-0.8f, 0.6f, 0}},
        {"corner",
         {-5.0f, 1.2f, 1.2f},
         4.0f - corner,
         {-1.0f, 1.0f, 1.0f},
         glm::vec3(-corner, 0.2f, 0.2f) / 0.5f},
        // Skimming the top face: first touch at its edge, normal straight up.
        {"tangent to a face", {-5.0f, 1.5f, 0}, 4.0f, {-1.0f, 1.0f, 0}, Y},
    };
    for (const Case& c : cases) {
        const std::optional<Contact> hit = CastSphere({c.from, 0.5f}, X, 10.0f, cube({0, 0, 0}, 1));
        ASSERT_TRUE(hit) << c.name;
        EXPECT_NEAR(hit->distance, c.distance, TOL) << c.name;
        expectNear(hit->point, c.point);
        expectNear(hit->normal, c.normal);
        // Past the square-cornered grown box but short of the rounded edge.
        EXPECT_FALSE(CastSphere({c.from, 0.5f}, X, c.distance - 0.01f, cube({0, 0, 0}, 1))) << c.name;
    }
    EXPECT_FALSE(CastSphere({{-5.0f, 1.36f, 1.36f}, 0.5f}, X, 10.0f, cube({0, 0, 0}, 1)));

    // Turned 45 degrees, the box meets the sphere with its vertical edge.
    const std::optional<Contact> rotated =
        CastSphere({{-5.0f, 0, 0}, 0.5f}, X, 10.0f, cube({0, 0, 0}, 1, about(Y, 45.0f)));
    ASSERT_TRUE(rotated);
    EXPECT_NEAR(rotated->distance, 5.0f - ROOT2 - 0.5f, TOL);
    expectNear(rotated->point, {-ROOT2, 0, 0});
    expectNear(rotated->normal, -X);
}

TEST(PhysicsSphereCast, AgainstSpheresAndLimits) {
    const Sphere target{{0, 0, 0}, 1.0f};
    // Radii add up to 1.5; the centres meet that distance apart.
    std::optional<Contact> hit = CastSphere({{-5.0f, 0.6f, 0}, 0.5f}, X, 10.0f, target);
    ASSERT_TRUE(hit);
    const float x = std::sqrt(1.5f * 1.5f - 0.36f);
    EXPECT_NEAR(hit->distance, 5.0f - x, TOL);
    expectNear(hit->normal, glm::vec3(-x, 0.6f, 0) / 1.5f);
    expectNear(hit->point, glm::vec3(-x, 0.6f, 0) / 1.5f);
    // Grazing exactly.
    hit = CastSphere({{-5.0f, 1.5f, 0}, 0.5f}, X, 10.0f, target);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 5.0f, 1e-3f);
    expectNear(hit->normal, Y, 1e-3f);

    EXPECT_FALSE(CastSphere({{-5.0f, 0, 0}, 0.5f}, X, 3.49f, target));
    EXPECT_TRUE(CastSphere({{-5.0f, 0, 0}, 0.5f}, X, 3.5f, target));

    const std::optional<Contact> start = CastSphere({{0.5f, 0.5f, 0}, 0.5f}, Z, 10.0f, target);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->distance, 0.0f);
    expectNear(start->point, {0.5f, 0.5f, 0});
    expectNear(start->normal, -Z);
}

// ---------------------------------------------------------------------------

TEST(PhysicsOverlapBox, World) {
    const std::vector<Shape> world = {
        Shape::MakeBox(cube({0, 0, 0}, 1, about(Z, 45.0f))),
        Shape::MakeSphere({{10.0f, 0, 0}, 1.0f}),
    };
    // Edges crossing the diamond's edge, then only a cross axis apart.
    EXPECT_TRUE(OverlapBox(world, cube({2.7f, 0, 0}, 1, about(Y, 45.0f))));
    EXPECT_FALSE(OverlapBox(world, cube({3.0f, 0, 0}, 1, about(Y, 45.0f))));
    // Touching the sphere's side exactly.
    EXPECT_TRUE(OverlapBox(world, cube({8.5f, 0, 0}, 0.5f)));
    EXPECT_FALSE(OverlapBox(world, cube({8.4f, 0, 0}, 0.4f)));
    EXPECT_FALSE(OverlapBox({}, cube({0, 0, 0}, 100.0f)));
}

// Every query honours the layer mask and never reports triggers.
TEST(PhysicsQueries, LayerMaskAndTriggers) {
    const std::vector<Shape> world = {
        Shape::MakeBox(cube({2.0f, 0, 0}, 0.5f), 0, true), // trigger in front
        Shape::MakeBox(cube({5.0f, 0, 0}, 0.5f), 3), Shape::MakeSphere({{8.0f, 0, 0}, 0.5f}, 0),
        Shape::MakeSphere({{1.0f, 0, 0}, 0.5f}, 40), // not a layer: never hit
    };
    struct Case {
        std::uint32_t mask;
        int expected; // index of the first hit, -1 for none
    };
    const Case cases[] = {
        {ALL_LAYERS, 1}, {1u << 3, 1}, {1u << 0, 2}, {1u << 1, -1}, {0u, -1},
    };
    const Obb box = cube({-1.0f, 0, 0}, 0.25f);
    const Sphere ball{{-1.0f, 0, 0}, 0.25f};
    const Obb everywhere{{4.0f, 0, 0}, IDENTITY, {6.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        const std::string label = "mask " + std::to_string(c.mask);
        auto index = [](const std::optional<Hit>& h) { return h ? static_cast<int>(h->colliderIndex) : -1; };
        EXPECT_EQ(index(LineCast(world, {-1.0f, 0, 0}, {20.0f, 0, 0}, c.mask)), c.expected) << label;
        EXPECT_EQ(index(BoxCast(world, box, X, 20.0f, c.mask)), c.expected) << label;
        EXPECT_EQ(index(SphereCast(world, ball, X, 20.0f, c.mask)), c.expected) << label;
        std::vector<Hit> hits;
        BoxCastAll(world, box, X, 20.0f, hits, c.mask);
        for (const Hit& h : hits) {
            EXPECT_TRUE(h.colliderIndex == 1 || h.colliderIndex == 2) << label;
        }
        EXPECT_EQ(hits.empty(), c.expected < 0) << label;
        EXPECT_EQ(OverlapBox(world, everywhere, c.mask), c.expected >= 0) << label;
    }
}

// ---------------------------------------------------------------------------

// Random box, sphere and segment casts against random boxes and spheres: the
// analytic distance must match the first contact that the static overlap tests
// find when stepping the shape along its path, and hit/miss must agree. Cases
// that only differ on a knife edge are accepted when shapes grown and shrunk
// by 1e-5 bracket the reported distance.
TEST(PhysicsDifferential, CastsMatchSteppedOverlapSearch) {
    check::Random rng(20240611);
    int marginal = 0;
    int sweptHits = 0;
    for (int n = 0; n < 10000; ++n) {
        const check::Case c = check::randomCase(rng);
        const check::Outcome o =
            check::check(c.moving, c.direction, c.maxDistance, c.target, 200, TOL, 1e-5f);
        ASSERT_NE(o.verdict, check::Verdict::Disagree)
            << "case " << n << ": cast " << (o.cast ? std::to_string(o.cast->distance) : "miss")
            << ", search " << (o.reference ? std::to_string(*o.reference) : "miss");
        marginal += o.verdict == check::Verdict::Marginal ? 1 : 0;
        if (!o.cast || o.cast->distance == 0.0f) {
            continue;
        }
        ++sweptHits;
        // At the reported distance: the point lies on the target's surface
        // (and the moving shape's), the normal is unit and separates the two.
        const Shape moved = check::movedBy(c.moving, c.direction * o.cast->distance);
        EXPECT_LE(surfaceDistance(c.target, o.cast->point), TOL) << "case " << n;
        EXPECT_LE(surfaceDistance(moved, o.cast->point), TOL) << "case " << n;
        EXPECT_NEAR(glm::length(o.cast->normal), 1.0f, 1e-5f) << "case " << n;
        EXPECT_NEAR(support(c.target, o.cast->normal), -support(moved, -o.cast->normal), TOL) << "case " << n;
        EXPECT_LE(glm::dot(o.cast->normal, c.direction), 1e-4f)
            << "case " << n << ": normal faces the motion";
        // A limit just short of the contact misses.
        if (o.cast->distance > 0.01f) {
            EXPECT_FALSE(check::analyticCast(c.moving, c.direction, o.cast->distance - 0.005f, c.target))
                << "case " << n;
        }
    }
    // The generator must keep producing real swept contacts, not just misses
    // and start overlaps.
    EXPECT_GT(sweptHits, 1500);
    EXPECT_LT(marginal, 100);
}

// Culling must never drop a collider the exact test would hit, and the first
// hit must be the nearest: compare each world query with a plain loop over the
// single-shape casts.
TEST(PhysicsDifferential, WorldQueriesMatchBruteForce) {
    check::Random rng(77);
    for (int round = 0; round < 40; ++round) {
        std::vector<Shape> world;
        for (int i = 0; i < 32; ++i) {
            const glm::vec3 centre = rng.inBox(8.0f);
            const auto layer = static_cast<std::uint32_t>(rng.below(3));
            const bool trigger = rng.below(8) == 0;
            if (rng.below(2) == 0) {
                const glm::vec3 half(rng.range(0.2f, 2.0f), rng.range(0.2f, 2.0f), rng.range(0.2f, 2.0f));
                world.push_back(Shape::MakeBox({centre, rng.mixedRotation(), half}, layer, trigger));
            } else {
                world.push_back(Shape::MakeSphere({centre, rng.range(0.2f, 2.0f)}, layer, trigger));
            }
        }
        const std::uint32_t mask = rng.below(2) == 0 ? ALL_LAYERS : 0b101u;
        auto takesPart = [&](const Shape& c) { return !c.isTrigger && ((mask >> c.layer) & 1u) != 0; };

        for (int q = 0; q < 25; ++q) {
            const glm::vec3 from = rng.inBox(10.0f);
            const glm::vec3 dir = rng.onSphere();
            const float reach = rng.range(0.0f, 15.0f);
            const Obb box{from, rng.rotation(),
                          glm::vec3(rng.range(0.1f, 1.0f), rng.range(0.1f, 1.0f), rng.range(0.1f, 1.0f))};
            const Sphere ball{from, rng.range(0.1f, 1.0f)};

            using Single = std::function<std::optional<Contact>(const Shape&)>;
            auto nearest = [&](const Single& single) {
                std::optional<float> best;
                std::vector<std::uint32_t> all;
                for (std::size_t i = 0; i < world.size(); ++i) {
                    if (!takesPart(world[i])) {
                        continue;
                    }
                    if (const std::optional<Contact> c = single(world[i])) {
                        all.push_back(static_cast<std::uint32_t>(i));
                        best = best ? std::min(*best, c->distance) : c->distance;
                    }
                }
                return std::make_pair(best, all);
            };
            auto expectSame = [&](const std::optional<Hit>& hit, const std::optional<float>& best,
                                  const char* what) {
                ASSERT_EQ(hit.has_value(), best.has_value()) << what << " round " << round << " query " << q;
                if (hit) {
                    EXPECT_FLOAT_EQ(hit->distance, *best) << what;
                }
            };

            const glm::vec3 to = from + dir * reach;
            expectSame(LineCast(world, from, to, mask),
                       nearest([&](const Shape& c) { return CastSegment(from, to, c); }).first, "line");
            expectSame(SphereCast(world, ball, dir, reach, mask),
                       nearest([&](const Shape& c) { return CastSphere(ball, dir, reach, c); }).first,
                       "sphere");
            const auto boxes = nearest([&](const Shape& c) { return CastBox(box, dir, reach, c); });
            expectSame(BoxCast(world, box, dir, reach, mask), boxes.first, "box");

            std::vector<Hit> hits;
            BoxCastAll(world, box, dir, reach, hits, mask);
            // Records come in index order.
            std::vector<std::uint32_t> indices(hits.size());
            std::transform(hits.begin(), hits.end(), indices.begin(),
                           [](const Hit& h) { return h.colliderIndex; });
            EXPECT_EQ(indices, boxes.second) << "all hits, round " << round << " query " << q;

            bool anyOverlap = false;
            for (const Shape& c : world) {
                anyOverlap = anyOverlap || (takesPart(c) && Overlaps(Shape::MakeBox(box), c));
            }
            EXPECT_EQ(OverlapBox(world, box, mask), anyOverlap)
                << "overlap, round " << round << " query " << q;
        }
    }
}

} // namespace
