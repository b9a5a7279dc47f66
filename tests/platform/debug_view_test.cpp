/*
 * Checks the debug overlay and what it draws with: gizmo shapes turned into line segments, GUI
 * quads under a composed matrix, and sprite pivots read from PNG text. The gizmo and GUI lists are
 * static state that outlives a single test, so the tests clear them around their own drawing. The
 * overlay test builds colliders in a headless world, runs frames, then compares the recorded
 * shapes and labels with the scene and the running counters. The pivot test writes small PNG files
 * and loads them back through the asset store.
 */
#include "platform/assets/asset_store.h"
#include "platform/assets/template.h"
#include "platform/audio/audio_device.h"
#include "platform/debug/debug_view.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/gizmos.h"
#include "platform/render/png.h"
#include "platform/render/render_stats.h"
#include "platform/ui/gui.h"
#include "testkit/engine/headless.h"

#include <glm/gtc/matrix_transform.hpp>

using namespace engine;

namespace {

TEST(GizmoSegments, CubesAndSpheresAreOutlinedThroughTheirMatrix) {
    Gizmos::Clear();
    // Set before the draws, because each shape carries the matrix it is drawn under. The expected
    // centres below are therefore moved by 10 along x.
    Gizmos::SetMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)));
    Gizmos::DrawWireCube({0, 1, 0}, {2, 4, 6});
    Gizmos::DrawWireSphere({0, 0, 0}, 3);
    ASSERT_EQ(Gizmos::Shapes().size(), 2u);
    std::vector<glm::vec3> cube, sphere;
    Gizmos::AppendSegments(Gizmos::Shapes()[0], cube);
    Gizmos::AppendSegments(Gizmos::Shapes()[1], sphere);
    // Clearing comes only after both shapes are expanded, since AppendSegments reads them from the
    // list this empties.
    Gizmos::Clear();
    // Twelve edges, four along each axis with that axis's length, all on the moved box.
    ASSERT_EQ(cube.size(), 24u);
    int along[3] = {0, 0, 0};
    // Points come in pairs, one pair per edge, so 24 points make 12 edges.
    for (size_t i = 0; i < cube.size(); i += 2) {
        const glm::vec3 d = glm::abs(cube[i + 1] - cube[i]);
        for (int axis = 0; axis < 3; ++axis)
            if (d[axis] > 0) {
                // An edge parallel to an axis differs in one coordinate and adds to one counter. A
                // diagonal would add to several and break the counts of four.
                ++along[axis];
                EXPECT_FLOAT_EQ(d[axis], (glm::vec3{2, 4, 6})[axis]);
            }
        for (const glm::vec3& p : {cube[i], cube[i + 1]}) {
            // Half of the size (2, 4, 6) on either side of the centre (10, 1, 0): each corner is
            // 1, 2 and 3 away from it.
            EXPECT_FLOAT_EQ(std::abs(p.x - 10), 1);
            EXPECT_FLOAT_EQ(std::abs(p.y - 1), 2);
            EXPECT_FLOAT_EQ(std::abs(p.z), 3);
        }
    }
    EXPECT_EQ(along[0], 4);
    EXPECT_EQ(along[1], 4);
    EXPECT_EQ(along[2], 4);
    // Three great circles: every point at the radius from the moved centre.
    EXPECT_EQ(sphere.size(), 3u * Gizmos::SPHERE_SEGMENTS * 2);
    for (const glm::vec3& p : sphere) EXPECT_NEAR(glm::distance(p, glm::vec3(10, 0, 0)), 3, 1e-4);
}

class DebugViewTest : public testkit::Headless {
protected:
    // Drops the shapes and quads a test leaves behind, so the next one starts from empty lists.
    void TearDown() override {
        Gizmos::Clear();
        Gui::BeginFrame();
    }
};

TEST_F(DebugViewTest, ItDrawsEveryColliderAndItsPanelOnlyWhileOn) {
    auto* box = GameObject::Create("box");
    box->GetTransform()->SetPosition({1, 2, 3});
    box->GetTransform()->SetEulerAngles({0, 90, 0});
    box->GetTransform()->SetLocalScale({2, 2, 2});
    auto* boxCollider = box->AddComponent<BoxCollider>();
    // With the scale of 2 this gives the drawn size (2, 4, 6), and the centre's 0.5 becomes 1
    // above the object's position.
    boxCollider->size = {1, 2, 3};
    boxCollider->center = {0, 0.5f, 0};
    auto* ball = GameObject::Create("ball");
    // Uneven on purpose: the radius 0.5 times the largest scale, 3, gives the expected 1.5.
    ball->GetTransform()->SetLocalScale({1, 3, 1});
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    auto* off = GameObject::Create("inactive");
    off->AddComponent<BoxCollider>();
    off->SetActive(false);

    // A frame with the view still off, to show that the colliders alone draw nothing.
    Frames(1);
    EXPECT_TRUE(Gizmos::Shapes().empty());
    EXPECT_TRUE(Gui::Quads().empty());

    DebugView& view = DebugView::Of(*world);
    view.SetOn(true);
    // Three frames still leave two shapes, so the shapes of earlier frames don't pile up.
    Frames(3);
    ASSERT_EQ(Gizmos::Shapes().size(), 2u) << "the two active colliders";
    const GizmoShape& cube = Gizmos::Shapes()[0];
    EXPECT_EQ(cube.kind, GizmoShape::Kind::WireCube);
    EXPECT_EQ(cube.b, glm::vec3(2, 4, 6)) << "sized by the object's scale";
    // The centre is turned with the object: (0, 1, 0) of the scaled object lies at (1, 3, 3).
    EXPECT_NEAR(glm::distance(glm::vec3(cube.matrix * glm::vec4(cube.a, 1)), glm::vec3(1, 3, 3)), 0, 1e-4);
    const GizmoShape& sphere = Gizmos::Shapes()[1];
    EXPECT_EQ(sphere.kind, GizmoShape::Kind::WireSphere);
    EXPECT_FLOAT_EQ(sphere.radius, 1.5f) << "the largest scale, as the physics does";

    ASSERT_EQ(view.PanelLines().size(), 5u);
    EXPECT_EQ(view.PanelLines()[1], "objects " + std::to_string(world->Objects().size()));
    EXPECT_EQ(view.PanelLines()[2], "draw calls 0") << "nothing draws headless";
    // These counts belong to the whole process and may already be above zero, so the expected text
    // is built from their current values.
    const AudioLosses sound = AudioDevice::ProcessLosses();
    EXPECT_EQ(view.PanelLines()[3], "sound lost " + std::to_string(sound.droppedBlocks) + ", errors " +
                                        std::to_string(sound.errors));
    EXPECT_EQ(view.PanelLines()[4], "GL errors " + std::to_string(RenderStats::GlErrors()));
    EXPECT_EQ(view.FrameTimes().size(), 2u) << "one time between each two frames";
    EXPECT_EQ(Gui::Labels().size(), 5u);
    // A count of something lost turns its line orange.
    RenderStats::CountGlError();
    Frames(1);
    EXPECT_EQ(view.PanelLines()[4], "GL errors " + std::to_string(RenderStats::GlErrors()));
    ASSERT_EQ(Gui::Labels().size(), 5u);
    // Labels follow the order of the panel lines: 4 is the GL error line just raised, while 2, the
    // draw calls, stays white.
    EXPECT_EQ(Gui::Labels()[4].color, (Color{1, 0.65f, 0.2f, 1}));
    EXPECT_EQ(Gui::Labels()[2].color, (Color{1, 1, 1, 1}));
    EXPECT_FALSE(Gui::Quads().empty());
    EXPECT_EQ(Gui::Matrix(), glm::mat4(1.0f)) << "the panel leaves the GUI as it found it";

    view.Toggle();
    // Checked before another frame runs: switching off empties both lists at once, and the frame
    // after it must not fill them again.
    EXPECT_TRUE(Gizmos::Shapes().empty());
    EXPECT_TRUE(Gui::Quads().empty());
    Frames(1);
    EXPECT_TRUE(Gizmos::Shapes().empty());
}

TEST_F(DebugViewTest, GuiScalingAndTurningComposeAfterTheMatrix) {
    Gui::BeginFrame();
    auto texture = Texture2D::Create(1, 1);
    // The scale applies to the points first, then the turn. The corner (6, 5) goes to (15, 5) and
    // then to (5, 15); in the opposite order it would end at (5, 7).
    Gui::ScaleAroundPivot({10, 2}, {5, 5});
    Gui::RotateAroundPivot(90, {5, 5});
    Gui::DrawTexture({5, 5, 1, 1}, texture.get());
    // Scaled to 10 x 2 from (5, 5), then turned clockwise on the screen: it hangs down.
    const auto& c = Gui::Quads().back().corners;
    EXPECT_NEAR(glm::distance(c[0], glm::vec2(5, 5)), 0, 1e-4);
    EXPECT_NEAR(glm::distance(c[1], glm::vec2(5, 15)), 0, 1e-4);
    EXPECT_NEAR(glm::distance(c[2], glm::vec2(3, 15)), 0, 1e-4);
    Gui::DrawTexture({0, 0, 1, 1}, nullptr);
    EXPECT_EQ(Gui::Quads().size(), 1u) << "no texture, nothing drawn";
}

TEST_F(DebugViewTest, ASpritesPivotComesFromItsFile) {
    // Must come before the loads: the files are written to the temporary folder but asked for by
    // bare name.
    UseTempAssets();
    const std::vector<unsigned char> pixels(std::size_t{4} * 20 * 10, 200);
    struct Row {
        const char* file;
        PngText text;
        glm::vec2 pivot; // empty error: loads
        const char* error;
    };
    // Pivots are in pixels of the 20 x 10 picture, so a file without one gets (10, 5). Other text
    // keys are passed over.
    const Row rows[] = {
        {"plain.png", {}, {10, 5}, ""}, // the centre
        {"tip.png", {{"pivot", "3 9"}}, {3, 9}, ""},
        {"other.png", {{"Comment", "hello"}, {"pivot", "0 10"}}, {0, 10}, ""},
        {"bad.png", {{"pivot", "left"}}, {}, "needs two numbers"},
        {"extra.png", {{"pivot", "1 2 3"}}, {}, "needs two numbers"},
        {"spaced.png", {{"pivot", " 2.5\t4 \n"}}, {2.5f, 4}, ""}, // white space around either
        {"one.png", {{"pivot", "7"}}, {}, "needs two numbers"},
        {"glued.png", {{"pivot", "1 2px"}}, {}, "needs two numbers"},
        {"huge.png", {{"pivot", "1e39 0"}}, {}, "needs two numbers"}, // beyond a float
        {"endless.png", {{"pivot", "inf 0"}}, {}, "needs two numbers"},
    };
    for (const Row& r : rows) {
        std::string error;
        ASSERT_TRUE(WritePng(TempDir() + "/" + r.file, 20, 10, pixels, error, r.text)) << error;
        LoadContext ctx;
        auto sprite = std::dynamic_pointer_cast<Sprite>(AssetStore::Get().Load(r.file, ctx));
        if (*r.error) {
            EXPECT_FALSE(sprite) << r.file;
            // A refused file must say both what is wrong and which file it was; the sprite is null
            // here, so the row ends before the checks that read it.
            EXPECT_NE(ctx.error.find(r.error), std::string::npos) << ctx.error;
            EXPECT_NE(ctx.error.find(r.file), std::string::npos) << ctx.error;
            continue;
        }
        ASSERT_TRUE(sprite) << ctx.error;
        EXPECT_EQ(sprite->pivot, r.pivot) << r.file;
        EXPECT_EQ(sprite->rect, (Rect{0, 0, 20, 10}));
        EXPECT_EQ(sprite->Pixels(), pixels) << "the picture reads as before";
    }
}

} // namespace
