// What stands a model on the screen: its contact shadow, its framing by its measured shapes in
// the area the UI leaves it, and a panel kept clear of it.
#include "platform/camera/camera.h"
#include "platform/camera/camera_framing.h"
#include "platform/render/contact_shadow.h"
#include "platform/render/frame_to_shapes.h"
#include "platform/render/mesh_renderer.h"
#include "platform/time/screen.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/frame_area.h"
#include "platform/ui/panel_placement.h"
#include "ui_fixture.h"

#include <glm/gtc/quaternion.hpp>

using namespace engine;

namespace {

void ExpectCentreNear(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: one ending at
// x = 100 and one starting there are clear of each other.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.Max().x && b.x < a.Max().x && a.y < b.Max().y && b.y < a.Max().y;
}

class ModelStage : public uitest::UiFixture {
protected:
    ModelStage() { Screen::Set(1080, 1920, 420); }

    MeshRenderer* AddShape(GameObject* parent, glm::vec3 at, glm::vec3 size,
                           const std::string& name = "shape") {
        auto* go = GameObject::Create(name, parent->GetTransform());
        go->GetTransform()->SetLocalPosition(at);
        auto* m = go->AddComponent<MeshRenderer>();
        m->size = size;
        return m;
    }
    // Stands ten units in front of the z = 0 plane, where the framed models are centred.
    Camera* MakeCamera() {
        auto* go = GameObject::Create("Main Camera");
        go->tag = Camera::MAIN_CAMERA_TAG;
        go->GetTransform()->SetPosition({0, 0, -10});
        return go->AddComponent<Camera>();
    }
    /// A model 4 wide and 2 high around (1, 2, 0), framed by its shapes.
    GameObject* MakeFramedModel() {
        // The shapes cover x -2..0 with y -1..1, and x 0..2 with y -1..0. Together that is 4 by 2
        // around the model's own position, though the right half is only 1 high, so neither shape
        // alone gives the size.
        auto* model = GameObject::Create("Model");
        model->GetTransform()->SetPosition({1, 2, 0});
        AddShape(model, {-1, 0, 0}, {2, 2, 1});
        AddShape(model, {1, -0.5f, 0}, {2, 1, 1});
        model->AddComponent<FrameTarget>();
        model->AddComponent<FrameToShapes>();
        return model;
    }
};

TEST_F(ModelStage, TheShadowLiesUnderTheLowestShapeAndFollowsItsShapes) {
    auto* model = GameObject::Create("Model");
    model->GetTransform()->SetPosition({3, 1, 2});
    model->GetTransform()->SetEulerAngles({-18, 26, -8});
    AddShape(model, {0, 0, 0}, {2, 1, 1});
    MeshRenderer* track = AddShape(model, {0, -0.75f, 0}, {2.4f, 0.5f, 1.2f});
    AddShape(model, {5, 5, 5}, {1, 1, 1})->transparent = true; // a glow: not a shape on the ground
    auto* shadow = model->AddComponent<ContactShadow>();
    shadow->spread = 1.5f;

    glm::vec3 centre;
    glm::vec2 radii;
    ASSERT_TRUE(shadow->Footprint(centre, radii));
    ExpectCentreNear(centre, {0, -1, 0}); // local: the track's underside
    EXPECT_NEAR(radii.x, 1.2f * 1.5f, 1e-3f);
    EXPECT_NEAR(radii.y, 0.6f * 1.5f, 1e-3f);

    // A part moving (a roll forward) takes the shadow along; one hidden leaves it.
    track->GetTransform()->SetLocalPosition({0.5f, -0.75f, 0});
    ASSERT_TRUE(shadow->Footprint(centre, radii));
    ExpectCentreNear(centre, {0.35f, -1, 0});
    EXPECT_NEAR(radii.x, 1.35f * 1.5f, 1e-3f);
    track->GetGameObject()->SetActive(false);
    ASSERT_TRUE(shadow->Footprint(centre, radii));
    ExpectCentreNear(centre, {0, -0.5f, 0});

    // A child with its own shadow keeps its shapes to itself.
    auto* figure = GameObject::Create("Figure", model->GetTransform());
    figure->GetTransform()->SetLocalPosition({4, -3, 0});
    AddShape(figure, {0, 0, 0}, {0.5f, 1, 0.5f});
    auto* own = figure->AddComponent<ContactShadow>();
    ASSERT_TRUE(shadow->Footprint(centre, radii));
    ExpectCentreNear(centre, {0, -0.5f, 0});
    ASSERT_TRUE(own->Footprint(centre, radii));
    ExpectCentreNear(centre, {0, -0.5f, 0});

    // The renderer finds the enabled ones without a search.
    const auto& all = world->Service<ContactShadows>().All();
    EXPECT_EQ(all.size(), 2u);
    own->SetEnabled(false);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front(), shadow);
    model->SetActive(false);
    EXPECT_TRUE(all.empty());

    auto* empty = GameObject::Create("Empty")->AddComponent<ContactShadow>();
    EXPECT_FALSE(empty->Footprint(centre, radii)) << "nothing to stand on";
}

TEST_F(ModelStage, AModelIsFramedByItsShapesInTheAreaLeftToIt) {
    Camera* camera = MakeCamera();
    auto* framing = camera->GetGameObject()->AddComponent<CameraFraming>();
    MakeFramedModel();
    const FrameTarget::Framed& target = FrameTarget::Latest();
    ExpectCentreNear(target.centre, {1, 2, 0});
    EXPECT_NEAR(target.size.x, 4, 1e-3f);
    EXPECT_NEAR(target.size.y, 2, 1e-3f);
    EXPECT_NEAR(target.extent, 4, 1e-3f);

    struct Case {
        int width, height;
        Rect area;
        float expectWidth; // pixels the model's 4 units take
    };
    const Case cases[] = {
        {1080, 1920, {0, 250, 1080, 1490}, 0.65f * 1080}, // phone: the shorter side rules
        {2048, 1536, {0, 200, 2048, 1136}, 0.65f * 1536}, // tablet
        {1280, 720, {0, 100, 1280, 200}, 0.9f * 200 * 2}, // a low area: its height rules
    };
    for (const Case& c : cases) {
        Screen::Set(c.width, c.height, 160);
        framing->SetArea(c.area);
        framing->Apply();
        Rect framed;
        ASSERT_TRUE(framing->FramedRect(framed));
        EXPECT_NEAR(framed.width, c.expectWidth, 0.5f) << c.width << "x" << c.height;
        EXPECT_NEAR(framed.height, framed.width / 2, 0.5f);
        EXPECT_NEAR(framed.Center().x, c.area.Center().x, 0.5f);
        EXPECT_NEAR(framed.Center().y, c.area.Center().y, 0.5f);
        // The camera agrees: the model's corners land on the framed rectangle's.
        const glm::vec3 lowLeft = camera->WorldToScreenPoint({-1, 1, 0});
        const glm::vec3 highRight = camera->WorldToScreenPoint({3, 3, 0});
        EXPECT_NEAR(lowLeft.x, framed.x, 0.5f);
        EXPECT_NEAR(lowLeft.y, framed.y, 0.5f);
        EXPECT_NEAR(highRight.x, framed.Max().x, 0.5f);
        EXPECT_NEAR(highRight.y, framed.Max().y, 0.5f);
    }
}

TEST_F(ModelStage, AnAreaMarkedInTheUiFollowsTheCanvasOntoTheCamera) {
    Camera* camera = MakeCamera();
    auto* framing = camera->GetGameObject()->AddComponent<CameraFraming>();
    MakeFramedModel();
    Canvas* canvas = MakeCanvas();
    canvas->expand = true;
    // 250 units clear at the bottom, 180 at the top, in canvas units.
    RectTransform* area = MakeRect(canvas, "Area", {0, 35}, {0, -430}, {0, 0}, {1, 1});
    // The size of -430 takes 215 units off each end and the offset of 35 moves the rectangle up,
    // which leaves 215 + 35 = 250 below and 215 - 35 = 180 above.
    area->GetGameObject()->AddComponent<FrameArea>()->framing = framing;
    Screen::Set(1280, 720, 96); // the canvas at 0.375 pixels a unit
    // The canvas has to be laid out for the new screen before the area can reach the framing, so
    // frames are run instead of calling Apply.
    Frames(2);
    ASSERT_TRUE(framing->HasArea());
    // In pixels the area starts at 250 * 0.375 = 93.75 and ends at 720 - 180 * 0.375 = 652.5.
    EXPECT_NEAR(framing->Area().y, 250 * 0.375f, 0.5f);
    EXPECT_NEAR(framing->Area().Max().y, 720 - 180 * 0.375f, 0.5f);
    Rect framed;
    ASSERT_TRUE(framing->FramedRect(framed));
    EXPECT_NEAR(framed.Center().y, framing->Area().Center().y, 0.5f);
}

TEST_F(ModelStage, APanelGoesBelowTheModelOnATallScreenAndBesideItOnAWideOne) {
    Camera* camera = MakeCamera();
    auto* framing = camera->GetGameObject()->AddComponent<CameraFraming>();
    MakeFramedModel();
    Canvas* canvas = MakeCanvas();
    canvas->expand = true;
    RectTransform* ui = MakeRect(canvas, "UI", {0, 0}, {0, 0}, {0, 0}, {1, 1});
    RectTransform* area = MakeRect(ui, "Area", {0, 35}, {0, -430}, {0, 0}, {1, 1});
    area->GetGameObject()->AddComponent<FrameArea>()->framing = framing;
    RectTransform* panel = MakeRect(ui, "Panel", {0, 0}, {0, 0}, {0, 0}, {1, 1});
    auto* box = MakeGraphic(panel, "Box", {0, -460}, {800, 620});
    // Centred on the box's top edge, 620 / 2 = 310 above its middle, so half of its 150 units
    // stick out.
    auto* banner = MakeGraphic(box, "Banner", {0, 310}, {700, 150}); // stands out of the top
    auto* placement = panel->GetGameObject()->AddComponent<PanelPlacement>();
    placement->framing = framing;
    placement->panel = box->GetRectTransform();

    // The rectangle around box and banner together, from opposite corners of each. Measuring the
    // box alone would miss a banner that runs into the model or off the screen.
    const auto drawn = [&] {
        Rect r = Rect::MinMax(glm::vec2(box->GetRectTransform()->GetWorldCorners()[0]),
                              glm::vec2(box->GetRectTransform()->GetWorldCorners()[2]));
        const auto b = banner->GetRectTransform()->GetWorldCorners();
        return Rect::MinMax(glm::min(r.Min(), glm::vec2(b[0])), glm::max(r.Max(), glm::vec2(b[2])));
    };
    struct Case {
        int width, height;
        bool below;
    };
    // The 2048 by 1536 screen is wider than high and still gets the panel below, so the choice
    // does not turn on which side is longer.
    for (const Case c : {Case{1080, 1920, true}, Case{2048, 1536, true}, Case{1280, 720, false}}) {
        Screen::Set(c.width, c.height, 160);
        Frames(2);
        Rect model, panelRect = drawn();
        ASSERT_TRUE(framing->FramedRect(model));
        EXPECT_FALSE(Overlap(model, panelRect)) << c.width << "x" << c.height;
        EXPECT_GE(panelRect.x, 0);
        EXPECT_GE(panelRect.y, 0);
        EXPECT_LE(panelRect.Max().x, static_cast<float>(c.width));
        EXPECT_LE(panelRect.Max().y, static_cast<float>(c.height));
        if (c.below)
            EXPECT_LT(panelRect.Max().y, model.y) << "under the model";
        else
            EXPECT_GT(panelRect.x, model.Max().x) << "to the model's right";
        // The pivot sits at the box's middle, so the pop-in grows it in place.
        const glm::vec2 pivot = panel->Pivot() * glm::vec2(c.width, c.height);
        EXPECT_NEAR(pivot.x, panelRect.Center().x, 1.0f);
        EXPECT_NEAR(pivot.y, panelRect.Center().y, 1.0f);
        EXPECT_LE(box->GetTransform()->LocalScale().x, 1.0f) << "never enlarged";
    }
}

TEST_F(ModelStage, OnAWideScreenAPanelWithRoomMovesTheModelAsideWhileItShows) {
    Screen::Set(1280, 720, 160);
    Camera* camera = MakeCamera();
    auto* framing = camera->GetGameObject()->AddComponent<CameraFraming>();
    GameObject* model = MakeFramedModel();
    Canvas* canvas = MakeCanvas();
    canvas->expand = true;
    RectTransform* ui = MakeRect(canvas, "UI", {0, 0}, {0, 0}, {0, 0}, {1, 1});
    RectTransform* panel = MakeRect(ui, "Panel", {0, 0}, {0, 0}, {0, 0}, {1, 1});
    auto* group = panel->GetGameObject()->AddComponent<CanvasGroup>();
    group->alpha = 0; // hidden, as the win panel starts
    auto* box = MakeGraphic(panel, "Box", {0, -460}, {800, 620});
    auto* placement = panel->GetGameObject()->AddComponent<PanelPlacement>();
    placement->framing = framing;
    placement->panel = box->GetRectTransform();
    placement->room = 0.4f;
    const auto framed = [&] {
        Rect r;
        EXPECT_TRUE(framing->FramedRect(r));
        return r;
    };
    Frames(2);
    const Rect centred = framed();

    group->alpha = 1;
    Frames(3);
    const Rect gliding = framed();
    EXPECT_LT(gliding.Center().x, centred.Center().x) << "on its way aside";
    Frames(30); // past the 0.35 s glide
    const Rect aside = framed();
    EXPECT_LT(aside.Center().x, gliding.Center().x);
    const auto c = box->GetRectTransform()->GetWorldCorners();
    const Rect boxRect = Rect::MinMax(glm::vec2(c[0]), glm::vec2(c[2]));
    EXPECT_GE(boxRect.x, 1280 * 0.6f - 1) << "the box takes the right of the screen";
    EXPECT_LT(aside.Max().x, boxRect.x) << "and the model keeps left of it";
    EXPECT_LE(aside.width, centred.width) << "shrunk, if at all, to fit what is left";

    // Continue: the panel goes as the next model comes, which is framed in the middle at once
    // rather than glided there from where the last one stood.
    group->alpha = 0;
    world->DestroyImmediate(model);
    MakeFramedModel()->GetTransform()->SetPosition({-3, 0, 0});
    Frames(1);
    EXPECT_NEAR(framed().Center().x, centred.Center().x, 0.5f);

    // Without a new model, the one there glides back once the panel goes.
    group->alpha = 1;
    Frames(30);
    group->alpha = 0;
    Frames(3);
    EXPECT_LT(framed().Center().x, centred.Center().x - 1) << "on its way back";
    Frames(30);
    EXPECT_NEAR(framed().Center().x, centred.Center().x, 0.5f) << "back in the middle";

    // With reduced motion the framing cuts: aside in the frame the panel shows, back in the
    // frame it goes.
    testkit::ReducedMotionOn reduced;
    group->alpha = 1;
    Frames(1);
    const Rect cut = framed();
    Frames(30);
    EXPECT_NEAR(cut.Center().x, framed().Center().x, 0.5f) << "already where the glide would end";
    EXPECT_LT(cut.Center().x, centred.Center().x - 1);
    group->alpha = 0;
    Frames(1);
    EXPECT_NEAR(framed().Center().x, centred.Center().x, 0.5f);
}

} // namespace
