/*
 * Checks what Sensor::Scan finds and what it leaves behind in the return value, Hit, info, hits
 * and the two measures. Tests place a sensor and colliders and scan at once without running a
 * frame, so queries must see poses and sizes as they were just set. Hit follows the latest scan,
 * while info keeps the details of an earlier hit when a scan has none to give, and several tests
 * rest on that difference. Tests that loop over cases destroy their objects at the end of each
 * round.
 */
#include "game/play/sensor.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/sphere_collider.h"
#include "testkit/engine/headless.h"

#include <stdexcept>

using namespace engine;

namespace {

constexpr int SLOT_LAYER = 3;

class SensorTest : public testkit::Headless {
protected:
    Sensor* MakeSensor(Sensor::Type type, glm::vec3 at = {0, 0, 0}, glm::vec3 euler = {0, 0, 0}) {
        auto* go = GameObject::Create("sensor");
        go->GetTransform()->SetPosition(at);
        go->GetTransform()->SetEulerAngles(euler);
        auto* s = go->AddComponent<Sensor>();
        s->raycastType = type;
        s->hitMask.value = 1u << SLOT_LAYER;
        return s;
    }
    /// A thin wall facing the sensor, its near face at z.
    BoxCollider* Wall(float z, int layer = SLOT_LAYER, bool trigger = false, glm::vec3 size = {4, 4, 0.02f}) {
        auto* go = GameObject::Create("wall");
        go->layer = layer;
        // Half the thickness is added so that the near face stays at z for any size: z = 0.5 with
        // 0.02 gives a centre of 0.51.
        go->GetTransform()->SetPosition({0, 0, z + size.z / 2});
        auto* c = go->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return c;
    }
};

TEST_F(SensorTest, LineCastFindsTheFaceAndMeasuresIt) {
    Sensor* s = MakeSensor(Sensor::Type::LineCast);
    Wall(0.5f);
    ASSERT_TRUE(s->Scan());
    EXPECT_TRUE(s->Hit());
    EXPECT_NEAR(s->info.point.z, 0.5f, 1e-5);
    // The length is left at its default of 1, so the fraction of the way and the distance are the
    // same number here.
    EXPECT_NEAR(s->Percent(), 0.5f, 1e-5);
    EXPECT_NEAR(s->DistanceFromStart(), 0.5f, 1e-5);
}

TEST_F(SensorTest, OtherLayersAndTriggersAreNotHit) {
    // Each case changes one thing only, the layer or the trigger flag, so a failure points to one
    // filter.
    for (auto [layer, trigger] : {std::pair{SLOT_LAYER + 1, false}, std::pair{SLOT_LAYER, true}}) {
        Sensor* s = MakeSensor(Sensor::Type::LineCast);
        BoxCollider* wall = Wall(0.5f, layer, trigger);
        EXPECT_FALSE(s->Scan());
        // After a miss Percent gives zero, whereas DistanceFromStart throws.
        EXPECT_EQ(s->Percent(), 0.0f);
        world->DestroyImmediate(wall->GetGameObject());
        world->DestroyImmediate(s->GetGameObject());
    }
}

TEST_F(SensorTest, BoxCastReachesExactlyItsLength) {
    // Defaults: half extents (0.5, 0.5, 1/24), swept 1 - 1/24: the leading face stops at 1.
    for (auto [z, hit] : {std::pair{0.99f, true}, std::pair{1.01f, false}}) {
        Sensor* s = MakeSensor(Sensor::Type::BoxCast);
        BoxCollider* wall = Wall(z);
        EXPECT_EQ(s->Scan(), hit) << z;
        if (hit) {
            // The distance is the travel of the box's centre, not of its leading face: for a wall
            // at 0.99 it is 0.99 - 0.0417 = 0.9483.
            EXPECT_NEAR(s->info.distance, z - 1.0f / 24, 1e-4);
        }
        // The wall at 0.99 would otherwise still be hit in the second round, where a miss is
        // expected.
        world->DestroyImmediate(wall->GetGameObject());
        world->DestroyImmediate(s->GetGameObject());
    }
}

TEST_F(SensorTest, BoxCrossSectionComesFromTheCustomDimensionWhenSet) {
    // A narrow post 0.15 to the side: inside a 0.4 wide box, outside a 0.2 wide one.
    auto* post = GameObject::Create("post");
    post->layer = SLOT_LAYER;
    // The post covers x from 0.14 to 0.16. A 0.4 wide box reaches 0.2 to the side and a 0.2 wide
    // one only 0.1.
    post->GetTransform()->SetPosition({0.15f, 0, 0.5f});
    post->AddComponent<BoxCollider>()->size = {0.02f, 0.02f, 0.02f};
    Sensor* s = MakeSensor(Sensor::Type::BoxCast);
    s->raycastThin = 0.4f;
    EXPECT_TRUE(s->Scan());
    s->customThinDimension = true;
    s->thinDimension = {0.2f, 0.1f};
    EXPECT_FALSE(s->Scan());
    // The cast that collects all hits must take its cross section by the same rule.
    s->raycastType = Sensor::Type::FullBoxCast;
    EXPECT_FALSE(s->Scan());
}

TEST_F(SensorTest, SphereCastUsesTheThicknessAsRadius) {
    // A post 0.8 to the side is reached by a radius-1 sphere, not by a radius-0.5 one.
    auto* post = GameObject::Create("post");
    post->layer = SLOT_LAYER;
    post->GetTransform()->SetPosition({0.8f, 0, 0.5f});
    // The post's nearest side is at x = 0.75, between the two radii tried.
    post->AddComponent<SphereCollider>()->radius = 0.05f;
    Sensor* s = MakeSensor(Sensor::Type::SphereCast);
    s->raycastThin = 1.0f;
    EXPECT_TRUE(s->Scan());
    s->raycastThin = 0.5f;
    EXPECT_FALSE(s->Scan());
}

TEST_F(SensorTest, CheckBoxFindsThingsBehindAndKeepsInfo) {
    Sensor* s = MakeSensor(Sensor::Type::LineCast);
    Wall(0.5f);
    ASSERT_TRUE(s->Scan());
    // A copy, because the next scan works on the same sensor and its info is compared with this
    // afterwards.
    const RaycastHit before = s->info;
    // Behind the sensor, within half the length.
    auto* behind = GameObject::Create("behind");
    behind->layer = SLOT_LAYER;
    behind->GetTransform()->SetPosition({0, 0, -0.3f});
    behind->AddComponent<SphereCollider>()->radius = 0.05f;
    s->raycastType = Sensor::Type::CheckBox;
    s->GetTransform()->SetPosition({0, 0, 0}); // still in front of the wall by 0.5
    // Half of 0.7 reaches 0.35 each way. That takes in the small sphere behind, at -0.35 to -0.25,
    // but stops short of the wall at 0.5, so a hit can only come from behind.
    s->raycastLength = 0.7f;
    EXPECT_TRUE(s->Scan());
    EXPECT_EQ(s->info.point, before.point);
    EXPECT_EQ(s->info.collider.Get(), before.collider.Get());
}

TEST_F(SensorTest, CurvedCastStopsAtTheFirstSegmentThatHits) {
    // The defaults' second segment runs from angle 54 to 108 degrees, high above the start.
    Sensor* s = MakeSensor(Sensor::Type::CurvedCast);
    auto* roof = GameObject::Create("roof");
    roof->layer = SLOT_LAYER;
    // The roof's underside is at 0.44 and it covers z from -0.65 to -0.35. The second segment
    // passes that height at about z = -0.43.
    roof->GetTransform()->SetPosition({0, 0.45f, -0.5f});
    roof->AddComponent<BoxCollider>()->size = {2, 0.02f, 0.3f};
    ASSERT_TRUE(s->Scan());
    EXPECT_NEAR(s->info.point.y, 0.44f, 1e-4);
    EXPECT_GT(s->info.point.z, -0.5f - 0.15f - 1e-4);
    // Zero segments cast nothing.
    s->resolution = 0;
    EXPECT_FALSE(s->Scan());
}

TEST_F(SensorTest, FullBoxCastSortsAllHitsNearestFirst) {
    std::vector<Collider*> walls;
    // Created in the order far, near, middle, so neither creation order nor its reverse could pass
    // for sorting by distance.
    for (float z : {0.7f, 0.2f, 0.5f}) walls.push_back(Wall(z, SLOT_LAYER, false, {0.2f, 0.2f, 0.02f}));
    Sensor* s = MakeSensor(Sensor::Type::FullBoxCast);
    s->raycastThin = 0.1f;
    ASSERT_TRUE(s->Scan());
    ASSERT_EQ(s->hits.size(), 3u);
    EXPECT_EQ(s->hits[0].collider.Get(), walls[1]);
    EXPECT_EQ(s->hits[1].collider.Get(), walls[2]);
    EXPECT_EQ(s->hits[2].collider.Get(), walls[0]);
    // The single-hit result is the nearest entry of the list.
    EXPECT_EQ(s->info.collider.Get(), walls[1]);
    const float nearest = s->info.distance;
    // Nothing in reach: empty hits, no hit, info kept.
    for (auto* w : walls) world->DestroyImmediate(w->GetGameObject());
    EXPECT_FALSE(s->Scan());
    EXPECT_TRUE(s->hits.empty());
    EXPECT_FALSE(s->Hit());
    EXPECT_EQ(s->info.distance, nearest);
}

TEST_F(SensorTest, AMissAfterAHitKeepsInfoAndMeasuringFails) {
    Sensor* s = MakeSensor(Sensor::Type::LineCast);
    BoxCollider* wall = Wall(0.5f);
    ASSERT_TRUE(s->Scan());
    world->DestroyImmediate(wall->GetGameObject());
    EXPECT_FALSE(s->Scan());
    EXPECT_NEAR(s->info.point.z, 0.5f, 1e-5);
    // Caught by hand because the message is compared as well as the type; FAIL ends the test if
    // nothing is thrown.
    try {
        s->DistanceFromStart();
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(
            e.what(),
            "there was nothing Hit, cannot measure distance. Please check first, if sensor was hit!");
    }
}

TEST_F(SensorTest, AnUnknownTypeQueriesNothing) {
    Sensor* s = MakeSensor(static_cast<Sensor::Type>(6));
    // The wall is well within reach of a line cast, so a miss comes from the type and not from an
    // empty path.
    Wall(0.5f);
    EXPECT_FALSE(s->Scan());
}

TEST_F(SensorTest, QueriesFollowTheSensorsPose) {
    // Turned to face +x, a sensor finds what lies along +x.
    Sensor* s = MakeSensor(Sensor::Type::LineCast, {0, 0, 0}, {0, 90, 0});
    auto* go = GameObject::Create("east");
    go->layer = SLOT_LAYER;
    // The box's near side is at x = 0.5, and a sensor still facing +z would pass it by.
    go->GetTransform()->SetPosition({0.6f, 0, 0});
    go->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
    ASSERT_TRUE(s->Scan());
    EXPECT_NEAR(s->info.point.x, 0.5f, 1e-4);
}

} // namespace
