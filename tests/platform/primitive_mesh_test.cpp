#include "platform/render/mesh_renderer.h"
#include "platform/render/primitive_mesh.h"
#include "testkit/engine/headless.h"

#include <cctype>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>
#include <map>
#include <tuple>
#include <vector>

namespace {

using engine::MeshShape;
using engine::PrimitiveMesh;

// A pencil's sharpened end: a straight body, a crease, the wood's cone, a gentler turn to the lead.
const std::vector<glm::vec2> TIP{{0.5f, -0.5f}, {0.5f, 0.1f}, {0.12f, 0.4f}, {0.0f, 0.5f}};
// A bell: a narrow pipe that flares to a lip, then comes back down inside as a hollow mouth.
const std::vector<glm::vec2> BELL{{0.08f, -0.5f}, {0.1f, -0.1f},  {0.22f, 0.25f}, {0.5f, 0.5f},
                                  {0.44f, 0.47f}, {0.18f, 0.25f}, {0.0f, 0.1f}};

struct MeshRow {
    const char* what;
    MeshShape shape;
    glm::vec3 low, high; ///< the bounds the mesh must fill
    float volume;        ///< the solid's volume, or 0 where only its sign is checked
};

MeshShape ShapeOf(PrimitiveMesh mesh, glm::vec3 rounding = glm::vec3(0.0f), float tube = 0,
                  const std::vector<glm::vec2>* profile = nullptr) {
    MeshShape s{mesh, rounding, tube, {}};
    if (profile) s.profile = *profile;
    return s;
}

const float PI = glm::pi<float>();
const glm::vec3 UNIT(0.5f);

/// A position rounded to 1e-4, so that the seams' duplicated vertices compare equal.
std::tuple<long, long, long> Weld(glm::vec3 p) {
    return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
}

class PrimitiveMeshes : public ::testing::TestWithParam<MeshRow> {};

TEST_P(PrimitiveMeshes, AreClosedUnitSolidsWoundOutwardWithUnitNormals) {
    const MeshRow& row = GetParam();
    const engine::MeshData m = engine::BuildPrimitive(row.shape); // as the renderer builds it
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    ASSERT_LT(m.vertices.size(), 65536u);
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : m.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
        ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(hi[axis], row.high[axis], 1e-3f) << "axis " << axis;
        EXPECT_NEAR(lo[axis], row.low[axis], 1e-3f) << "axis " << axis;
    }
    // Every edge of a real triangle is met by the same edge the other way round (a closed,
    // consistently wound surface); each triangle faces the way its normals point; and the
    // enclosed volume is positive (outward), near the solid's own.
    std::map<std::pair<std::tuple<long, long, long>, std::tuple<long, long, long>>, int> edges;
    double volume = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        ASSERT_LT(m.indices[i + 2], m.vertices.size());
        const auto& a = m.vertices[m.indices[i]];
        const auto& b = m.vertices[m.indices[i + 1]];
        const auto& c = m.vertices[m.indices[i + 2]];
        volume += glm::dot(a.position, glm::cross(b.position, c.position)) / 6.0;
        const auto wa = Weld(a.position), wb = Weld(b.position), wc = Weld(c.position);
        if (wa == wb || wb == wc || wc == wa) continue; // a pole's sliver
        const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::length(face) > 1e-7f) {
            EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0) << "triangle " << i / 3;
        }
        ++edges[{wa, wb}];
        ++edges[{wb, wc}];
        ++edges[{wc, wa}];
    }
    int open = 0;
    for (const auto& [edge, count] : edges) {
        const auto back = edges.find({edge.second, edge.first});
        if (back == edges.end() || back->second != count) ++open;
    }
    EXPECT_EQ(open, 0) << "edges without a partner the other way round";
    EXPECT_GT(volume, 0) << "wound inward";
    if (row.volume > 0) { // the polygons cut a little off the curved solids
        EXPECT_NEAR(volume, row.volume, 0.06 * row.volume);
    }
    EXPECT_LE(volume, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PrimitiveMeshes,
    ::testing::Values(
        MeshRow{"box", ShapeOf(PrimitiveMesh::Box), -UNIT, UNIT, 1.0f},
        MeshRow{"sphere", ShapeOf(PrimitiveMesh::Sphere), -UNIT, UNIT, PI / 6},
        MeshRow{"cylinder", ShapeOf(PrimitiveMesh::Cylinder), -UNIT, UNIT, PI / 4},
        MeshRow{"cone", ShapeOf(PrimitiveMesh::Cone), -UNIT, UNIT, PI / 12},
        // Rounded less along y than along x: a box wider than it is tall.
        MeshRow{"rounded_box", ShapeOf(PrimitiveMesh::RoundedBox, {0.1f, 0.2f, 0.05f}), -UNIT, UNIT, 0},
        // Rounding of half the extent leaves no flat part along that axis.
        MeshRow{"rounded_box_no_flat_part", ShapeOf(PrimitiveMesh::RoundedBox, {0.5f, 0.1f, 0.1f}), -UNIT,
                UNIT, 0},
        // No rounding at all is a plain box.
        MeshRow{"rounded_box_sharp", ShapeOf(PrimitiveMesh::RoundedBox), -UNIT, UNIT, 1.0f},
        // Cylinder of height 0.5 between two ends of height 0.25 each.
        MeshRow{"capsule", ShapeOf(PrimitiveMesh::Capsule, {0.5f, 0.25f, 0.5f}), -UNIT, UNIT,
                PI * 0.25f * 0.5f + 4.0f / 3.0f * PI * 0.25f * 0.25f},
        MeshRow{"capsule_all_ends", ShapeOf(PrimitiveMesh::Capsule, {0.5f, 0.5f, 0.5f}), -UNIT, UNIT, PI / 6},
        // Ring radius 0.3, tube 0.2 across and 0.5 high: 2 pi R times the section's area.
        MeshRow{"torus", ShapeOf(PrimitiveMesh::Torus, {}, 0.4f), -UNIT, UNIT,
                2 * PI * 0.3f * PI * 0.2f * 0.5f},
        MeshRow{"torus_without_hole", ShapeOf(PrimitiveMesh::Torus, {}, 0.5f), -UNIT, UNIT,
                2 * PI * 0.25f * PI * 0.25f * 0.5f},
        MeshRow{"lathe_pencil_tip", ShapeOf(PrimitiveMesh::Lathe, {}, 0, &TIP), -UNIT, UNIT, 0},
        MeshRow{"lathe_bell", ShapeOf(PrimitiveMesh::Lathe, {}, 0, &BELL), -UNIT, UNIT, 0}),
    [](const auto& row) { return std::string(row.param.what); });

TEST(PrimitiveShapes, ContainWhatTheirSolidHoldsAndNotTheirHolesOrCutCorners) {
    struct Row {
        const char* what;
        MeshShape shape;
        glm::vec3 point;
        bool inside;
    };
    const Row rows[] = {
        {"box corner", ShapeOf(PrimitiveMesh::Box), {0.49f, 0.49f, 0.49f}, true},
        {"rounded box's cut corner",
         ShapeOf(PrimitiveMesh::RoundedBox, glm::vec3(0.2f)),
         {0.48f, 0.48f, 0.48f},
         false},
        {"rounded box's face",
         ShapeOf(PrimitiveMesh::RoundedBox, glm::vec3(0.2f)),
         {0.49f, 0.0f, 0.0f},
         true},
        {"capsule's end on the axis",
         ShapeOf(PrimitiveMesh::Capsule, {0.5f, 0.25f, 0.5f}),
         {0, 0.49f, 0},
         true},
        {"capsule's cut rim", ShapeOf(PrimitiveMesh::Capsule, {0.5f, 0.25f, 0.5f}), {0.45f, 0.45f, 0}, false},
        {"torus hole", ShapeOf(PrimitiveMesh::Torus, {}, 0.4f), {0, 0, 0}, false},
        {"torus tube", ShapeOf(PrimitiveMesh::Torus, {}, 0.4f), {0, 0, -0.4f}, true},
        {"bell's hollow mouth", ShapeOf(PrimitiveMesh::Lathe, {}, 0, &BELL), {0, 0.4f, 0}, false},
        {"bell's pipe", ShapeOf(PrimitiveMesh::Lathe, {}, 0, &BELL), {0.05f, -0.4f, 0}, true},
        {"pencil's point", ShapeOf(PrimitiveMesh::Lathe, {}, 0, &TIP), {0, 0.48f, 0}, true},
        {"beside the pencil's point", ShapeOf(PrimitiveMesh::Lathe, {}, 0, &TIP), {0.3f, 0.4f, 0}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(engine::PrimitiveContains(row.shape, row.point), row.inside) << row.what;
}

TEST(PrimitiveShapes, RoundingIsRelativeToSizeAndEqualShapesShareAKey) {
    engine::MeshRenderer wide, same, other;
    for (engine::MeshRenderer* r : {&wide, &same, &other}) {
        r->mesh = PrimitiveMesh::RoundedBox;
        r->size = {2.0f, 1.0f, 0.5f};
        r->rounding = 0.1f;
    }
    other.rounding = 0.2f;
    const MeshShape a = MeshShape::Of(wide), b = MeshShape::Of(same), c = MeshShape::Of(other);
    // Round in local units: the unit mesh is rounded less along its longer axes.
    EXPECT_NEAR(a.rounding.x, 0.05f, 1e-3f);
    EXPECT_NEAR(a.rounding.y, 0.1f, 1e-3f);
    EXPECT_NEAR(a.rounding.z, 0.2f, 1e-3f);
    const engine::MeshShapeLess less;
    EXPECT_FALSE(less(a, b) || less(b, a)) << "equal shapes share one mesh";
    EXPECT_TRUE(less(a, c) != less(c, a)) << "another rounding is another mesh";
    // Parameters a kind does not use do not split its meshes.
    engine::MeshRenderer box1, box2;
    box2.size = {3, 1, 1};
    box2.tube = 0.9f;
    EXPECT_FALSE(less(MeshShape::Of(box1), MeshShape::Of(box2)) ||
                 less(MeshShape::Of(box2), MeshShape::Of(box1)));
    // Lathes differ by their profiles, point by point.
    engine::MeshRenderer tip, bell;
    tip.mesh = bell.mesh = PrimitiveMesh::Lathe;
    tip.profile = TIP;
    bell.profile = BELL;
    EXPECT_TRUE(less(MeshShape::Of(tip), MeshShape::Of(bell)) !=
                less(MeshShape::Of(bell), MeshShape::Of(tip)));
}

// Each row is a MeshRenderer with one bad value; the load fails with one line naming the
// file, the JSON path of the value and what was expected.
struct BadShapeRow {
    const char* what;
    const char* fields;
    const char* error; ///< after "<asset folder>/scenes/s.json: at /objects/0/components/0"
};

class BadShape : public testkit::Headless, public ::testing::WithParamInterface<BadShapeRow> {};

TEST_P(BadShape, FailsNamingTheFieldAndWhatWasExpected) {
    UseTempAssets();
    WriteFile("scenes/s.json", std::string(R"({ "objects": [ { "components": [ { "type": "MeshRenderer", )") +
                                   GetParam().fields + " } ] } ] }");
    ASSERT_FALSE(world->LoadScene("scenes/s.json"));
    EXPECT_EQ(world->LastLoadError(),
              TempDir() + "/scenes/s.json: at /objects/0/components/0" + GetParam().error);
    EXPECT_TRUE(world->Objects().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BadShape,
    ::testing::Values(
        BadShapeRow{"lathe_of_one_point", R"("mesh": "Lathe", "profile": [[0.5, 0]])",
                    "/profile: a Lathe needs at least 2 (radius, height) points, got 1"},
        BadShapeRow{"lathe_without_profile", R"("mesh": "Lathe")",
                    "/profile: a Lathe needs at least 2 (radius, height) points, got 0"},
        BadShapeRow{"negative_radius", R"("mesh": "Lathe", "profile": [[0.5, -0.5], [-0.1, 0.5]])",
                    "/profile/1/0: a radius must lie from 0 to 0.5 (the unit size; `size` scales it)"},
        BadShapeRow{"height_past_the_unit", R"("mesh": "Lathe", "profile": [[0.5, -0.5], [0.2, 0.7]])",
                    "/profile/1/1: a height must lie from -0.5 to 0.5 (the unit size; `size` scales it)"},
        BadShapeRow{"radius_too_large_for_a_float",
                    R"("mesh": "Lathe", "profile": [[0.5, -0.5], [1e39, 0.5]])",
                    "/profile/1/0: expected a number within the range of a float, got the number 1e+39"},
        BadShapeRow{"repeated_point", R"("mesh": "Lathe", "profile": [[0.5, -0.5], [0.5, -0.5], [0, 0.5]])",
                    "/profile/1: the same point as the one before"},
        BadShapeRow{"all_on_the_axis", R"("mesh": "Lathe", "profile": [[0, -0.5], [0, 0.5]])",
                    "/profile: every point lies on the axis: the shape would have no surface"},
        BadShapeRow{"profile_on_a_box", R"("mesh": "Box", "profile": [[0.5, -0.5], [0.5, 0.5]])",
                    "/profile: only a Lathe has a profile"},
        BadShapeRow{"negative_rounding", R"("mesh": "RoundedBox", "rounding": -0.1)",
                    "/rounding: expected a number of 0 or more, got the number -0.1"},
        BadShapeRow{"rounding_past_half_the_box",
                    R"("mesh": "RoundedBox", "size": [2, 0.4, 1], "rounding": 0.3)",
                    "/rounding: must lie from 0 to half the smallest extent of size (0.2)"},
        BadShapeRow{"tube_of_nothing", R"("mesh": "Torus", "tube": 0)",
                    "/tube: must be more than 0 (a fraction of the outer radius)"},
        BadShapeRow{"tube_past_the_hole", R"("mesh": "Torus", "tube": 0.6)",
                    "/tube: expected a number from 0 to 0.5, got the number 0.6"}),
    [](const auto& row) { return std::string(row.param.what); });

} // namespace
