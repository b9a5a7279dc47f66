/*
 * Checks the wire shapes that DrawSensorGizmo records for various cast types against shapes worked
 * out by hand. A test builds a sensor and, where a hit is wanted, a collider on the layer its mask
 * selects, then draws and compares Gizmos::Shapes() entry by entry, so the drawing order is part
 * of what is checked. That list is shared by the tests, so it is cleared around each of them and
 * before each new drawing. The last test leaves the drawing to the debug view and steps frames
 * instead.
 */
#include "game/play/sensor.h"
#include "game/play/sensor_gizmo.h"
#include "platform/debug/debug_view.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/gizmos.h"
#include "testkit/engine/headless.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <optional>

using namespace engine;
using Kind = GizmoShape::Kind;

namespace {

// Serves as a layer index on the slabs and as a shift in the sensor's mask: 1u << 3 gives 8, the
// bit for layer 3.
constexpr int GIZMO_SLOT_LAYER = 3;
// Outlines are expected white on a miss and red on a hit. Black marks the start of a cast and
// green its end, and the curved cast has its hit normal in green too.
constexpr Color WHITE{1, 1, 1, 1}, RED{1, 0, 0, 1}, BLACK{0, 0, 0, 1}, GREEN{0, 1, 0, 1};

/// What one shape should be: in sensor space unless `world`.
struct Expected {
    Kind kind;
    Color color;
    // For a line, a and b are its ends; for a cube, a is the centre and b the full size; a sphere
    // has its centre in a and leaves b zero.
    glm::vec3 a, b{0.0f};
    float radius = 0;
    bool world = false;
};

class SensorGizmoTest : public testkit::Headless {
protected:
    void SetUp() override { Gizmos::Clear(); }
    void TearDown() override { Gizmos::Clear(); }

    Sensor* MakeSensor(Sensor::Type type, glm::vec3 at = {0, 0, 0}) {
        auto* go = GameObject::Create("sensor");
        go->GetTransform()->SetPosition(at);
        auto* s = go->AddComponent<Sensor>();
        s->raycastType = type;
        s->hitMask.value = 1u << GIZMO_SLOT_LAYER;
        return s;
    }
    /// A slab of this size centred at `centre`, on the sensor's layer.
    void Slab(glm::vec3 centre, glm::vec3 size) {
        auto* go = GameObject::Create("slab");
        go->layer = GIZMO_SLOT_LAYER;
        go->GetTransform()->SetPosition(centre);
        go->AddComponent<BoxCollider>()->size = size;
    }
    /// A wall facing the sensor with its near face at z.
    void Wall(float z) { Slab({0, 0, z + 0.01f}, {4, 4, 0.02f}); }

    static void ExpectShapes(const std::vector<Expected>& expected, const glm::mat4& sensorSpace) {
        const auto& shapes = Gizmos::Shapes();
        // Stops on a count mismatch, as the loop indexes both lists with the same i. ASSERT leaves
        // just this function, so the calling test runs on.
        ASSERT_EQ(shapes.size(), expected.size());
        for (size_t i = 0; i < shapes.size(); ++i) {
            const GizmoShape& s = shapes[i];
            const Expected& e = expected[i];
            EXPECT_EQ(s.kind, e.kind) << "shape " << i;
            EXPECT_EQ(s.color, e.color) << "shape " << i;
            const glm::mat4 m = e.world ? glm::mat4(1.0f) : sensorSpace;
            for (int k = 0; k < 16; ++k)
                EXPECT_NEAR(glm::value_ptr(s.matrix)[k], glm::value_ptr(m)[k], 1e-4) << "shape " << i;
            EXPECT_NEAR(glm::distance(s.a, e.a), 0, 1e-4) << "shape " << i;
            EXPECT_NEAR(glm::distance(s.b, e.b), 0, 1e-4) << "shape " << i;
            EXPECT_NEAR(s.radius, e.radius, 1e-4) << "shape " << i;
        }
    }
};

TEST_F(SensorGizmoTest, LineCastIsALineWithItsMarkers) {
    // Length 2 hitting a surface 0.5 ahead: red, 0.5 long; nothing in reach: white, 2 long.
    for (const auto& [wall, colour, d] : {std::tuple{std::optional<float>(0.5f), RED, 0.5f},
                                          std::tuple{std::optional<float>(), WHITE, 2.0f}}) {
        // The old world is destroyed before the new one is built; the assignment alone would keep
        // both alive during construction. In a reused world the first row's wall would still be
        // there for the second row, which expects a miss.
        world.reset();
        world = std::make_unique<World>();
        Gizmos::Clear();
        Sensor* s = MakeSensor(Sensor::Type::LineCast);
        s->raycastLength = 2;
        if (wall) Wall(*wall);
        DrawSensorGizmo(*s);
        ExpectShapes({{Kind::Line, colour, {0, 0, 0}, {0, 0, d}},
                      {Kind::WireCube, BLACK, {0, 0, 0}, glm::vec3(0.02f)},
                      {Kind::WireCube, GREEN, {0, 0, d}, glm::vec3(0.02f)}},
                     glm::mat4(1.0f));
    }
}

TEST_F(SensorGizmoTest, ShapesAreInTheSensorsSpaceWithUnitScale) {
    Sensor* s = MakeSensor(Sensor::Type::LineCast, {1, 2, 3});
    s->GetTransform()->SetEulerAngles({0, 90, 0});
    // The scale must not reach the gizmo. Yaw 90 turns the line's end (0, 0, 1) into (1, 0, 0),
    // which lands on (1, 2, 3) + (1, 0, 0) = (2, 2, 3); scaled by 3 it would be (4, 2, 3).
    s->GetTransform()->SetLocalScale({3, 3, 3});
    DrawSensorGizmo(*s);
    const GizmoShape& line = Gizmos::Shapes().front();
    // Forward is world +x now; the far end of the 1-long line is one world unit away.
    EXPECT_NEAR(glm::distance(glm::vec3(line.matrix * glm::vec4(line.b, 1)), glm::vec3(2, 2, 3)), 0, 1e-4);
}

TEST_F(SensorGizmoTest, BoxCastsAreABoxWithCaps) {
    struct Row {
        const char* what;
        Sensor::Type type;
        bool custom;
        std::optional<float> wall;
        Color colour;
        glm::vec2 section;
        // d is how far the box travels and so the depth of the long box; cap is the depth of the
        // two end boxes.
        float d, cap;
    };
    // This is about 0.4583, so on a hit the long box is centred at z = 0.2292 and the green cap at
    // 0.4583.
    const float hitDistance = 0.5f - 1.0f / 24; // the leading face, 1/24 ahead, meets it
    const Row rows[] = {
        {"no hit", Sensor::Type::BoxCast, false, {}, WHITE, {0.4f, 0.4f}, 1, 0.04f},
        {"custom section", Sensor::Type::BoxCast, true, {}, WHITE, {0.2f, 0.1f}, 1, 0.1f},
        {"hit", Sensor::Type::BoxCast, false, 0.5f, RED, {0.4f, 0.4f}, hitDistance, 0.04f},
        {"all hits", Sensor::Type::FullBoxCast, false, 0.5f, RED, {0.4f, 0.4f}, hitDistance, 0.04f},
        {"all, none", Sensor::Type::FullBoxCast, true, {}, WHITE, {0.2f, 0.1f}, 1, 0.1f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        world.reset();
        world = std::make_unique<World>();
        Gizmos::Clear();
        Sensor* s = MakeSensor(r.type);
        s->raycastThin = 0.4f;
        // thinDimension is set for every row, but the expected section follows it just when this
        // flag is on: 0.2 by 0.1 with it, raycastThin's 0.4 by 0.4 without.
        s->customThinDimension = r.custom;
        s->thinDimension = {0.2f, 0.1f};
        if (r.wall) Wall(*r.wall);
        DrawSensorGizmo(*s);
        ExpectShapes({{Kind::WireCube, r.colour, {0, 0, r.d / 2}, {r.section, r.d}},
                      {Kind::WireCube, BLACK, {0, 0, 0}, {r.section, r.cap}},
                      {Kind::WireCube, GREEN, {0, 0, r.d}, {r.section, r.cap}}},
                     glm::mat4(1.0f));
    }
}

TEST_F(SensorGizmoTest, SphereCastDrawsSpheresOfTheFullRadius) {
    const glm::mat4 at = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -1));
    // Builds the six shapes of a sphere of radius 1 swept over d: start sphere, four side lines,
    // end sphere. The sides run +y, -y, +x, -x, an order that matters because ExpectShapes matches
    // by index.
    const auto tube = [](Color c, float d) {
        std::vector<Expected> e{{Kind::WireSphere, c, {0, 0, 0}, {}, 1}};
        for (glm::vec3 side :
             {glm::vec3(0, 1, 0), glm::vec3(0, -1, 0), glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0)})
            e.push_back({Kind::Line, c, side, side + glm::vec3(0, 0, d)});
        e.push_back({Kind::WireSphere, c, {0, 0, d}, {}, 1});
        return e;
    };
    Sensor* s = MakeSensor(Sensor::Type::SphereCast, {0, 0, -1});
    s->raycastLength = 3;
    DrawSensorGizmo(*s);
    ExpectShapes(tube(WHITE, 3), at);

    // A wall 2 ahead of the sensor: the sphere's centre stops 1 ahead, and the normal is drawn
    // in world space from the hit point, half a radius long.
    Gizmos::Clear();
    Wall(1);
    DrawSensorGizmo(*s);
    auto hit = tube(RED, 1);
    // The normal comes last, as the seventh shape. In the sensor's space, whose origin is at world
    // z = -1, this hit point would be at z = 2, hence the world flag.
    hit.push_back({Kind::Line, RED, {0, 0, 1}, {0, 0, 0.5f}, 0, true});
    ExpectShapes(hit, at);
}

TEST_F(SensorGizmoTest, CheckBoxIsOneBoxAboutTheSensor) {
    Sensor* s = MakeSensor(Sensor::Type::CheckBox);
    s->raycastLength = 2;
    s->raycastThin = 0.4f;
    Slab({0, 0, -0.5f}, {0.2f, 0.2f, 0.2f}); // behind the sensor, within half the length
    DrawSensorGizmo(*s);
    // A length of 2 centred on the sensor covers z from -1 to 1, so the slab at -0.6 to -0.4 lies
    // inside and the box turns red. There are no start or end markers.
    ExpectShapes({{Kind::WireCube, RED, {0, 0, 0}, {0.4f, 0.4f, 2}}}, glm::mat4(1.0f));
}

TEST_F(SensorGizmoTest, CurvedCastDrawsTheChainUpToItsHit) {
    Sensor* s = MakeSensor(Sensor::Type::CurvedCast);
    // Point i lies on a circle of radius 0.5 about (0, 0, -0.5), about 54 degrees on from the
    // point before. Point 0 is the sensor itself, point 1 is near (0, 0.405, -0.206) and point 5
    // is (0, -0.5, -0.5).
    const auto arc = [](int i) {
        const float a = 4.712389f / 5 * static_cast<float>(i);
        return glm::vec3(0, 0, -0.5f) + 0.5f * glm::vec3(0, std::sin(a), std::cos(a));
    };
    // Nothing in reach: five white segments, the end marker at the chain's end, 0.5 behind and
    // 0.5 below the sensor.
    DrawSensorGizmo(*s);
    std::vector<Expected> chain;
    for (int i = 1; i <= 5; ++i) chain.push_back({Kind::Line, WHITE, arc(i - 1), arc(i), 0, true});
    chain.push_back({Kind::WireCube, GREEN, {0, -0.5f, -0.5f}, glm::vec3(0.02f), 0, true});
    ExpectShapes(chain, glm::mat4(1.0f));

    // A ceiling at y = 0.45 crosses the second segment only: the first segment, then the
    // second up to the hit, its normal and the marker there; the rest is not cast.
    Gizmos::Clear();
    // The underside is at 0.46 - 0.01 = 0.45. The first segment climbs to y = 0.405 and stays
    // below it; the second ends at 0.476 and so has to cross it.
    Slab({0, 0.46f, 0}, {4, 0.02f, 4});
    DrawSensorGizmo(*s);
    ASSERT_TRUE(s->Hit());
    const glm::vec3 point = s->info.point;
    EXPECT_NEAR(point.y, 0.45f, 1e-4);
    ExpectShapes({{Kind::Line, RED, arc(0), arc(1), 0, true},
                  {Kind::Line, RED, arc(1), point, 0, true},
                  {Kind::Line, GREEN, point, point + glm::vec3(0, -0.1f, 0), 0, true},
                  {Kind::WireCube, GREEN, point, glm::vec3(0.02f), 0, true}},
                 glm::mat4(1.0f));

    Gizmos::Clear();
    // With a resolution of 0 there are no segments, and then not even the end marker is drawn.
    s->resolution = 0;
    DrawSensorGizmo(*s);
    EXPECT_TRUE(Gizmos::Shapes().empty());
}

TEST_F(SensorGizmoTest, TheDebugViewScansEverySensorOnlyWhileOn) {
    Sensor* s = MakeSensor(Sensor::Type::LineCast);
    Wall(0.5f);
    Frames(2);
    EXPECT_FALSE(s->Hit()) << "no query runs while the view is off";
    EXPECT_TRUE(Gizmos::Shapes().empty());
    // Switching on needs a frame before the scan shows, while switching off empties the shapes at
    // once, as the last check reads them with no frame between.
    DebugView::Of(*world).SetOn(true);
    Frames(1);
    EXPECT_TRUE(s->Hit());
    int red = 0, colliders = 0;
    for (const GizmoShape& g : Gizmos::Shapes()) {
        // A line cast that hits has one red shape, its line, since its markers are black and
        // green. A count of 2 would mean the sensor was drawn twice.
        red += g.color == RED;
        // The full size tells the wall's box from the sensor's small marker cubes.
        colliders += g.kind == Kind::WireCube && g.b == glm::vec3(4, 4, 0.02f);
    }
    EXPECT_EQ(red, 1) << "the sensor's line";
    EXPECT_EQ(colliders, 1) << "the wall's wire box";
    DebugView::Of(*world).SetOn(false);
    EXPECT_TRUE(Gizmos::Shapes().empty());
}

} // namespace
