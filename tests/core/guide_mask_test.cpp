#include "core/tutorial/guide_mask.h"
#include "platform/input/touch.h"
#include "platform/object/reflect.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_handlers.h"
#include "testkit/engine/headless.h"

#include <array>
#include <string>
#include <vector>

using namespace engine;
using Orvel::Core::Runtime::Tutorial::GuideMask;

namespace {

/// Counts the mask's rebuilds: every rebuild runs the mesh modifiers.
struct RebuildCounter : Component, MeshModifier {
    SNAPFIT_OBJECT(RebuildCounter)
public:
    int rebuilds = 0;
    void ModifyMesh(UiMesh&) override { ++rebuilds; }
};

struct ClickCounter : Component, PointerClickHandler {
    SNAPFIT_OBJECT(ClickCounter)
public:
    int clicks = 0;
    void OnPointerClick(const PointerEventData&) override { ++clicks; }
};

SNAPFIT_REGISTER(RebuildCounter, void) { t.Implements<MeshModifier>(); }
SNAPFIT_REGISTER(ClickCounter, void) { t.Implements<PointerClickHandler>(); }

// A 1080 × 1920 canvas (the default screen) with a 200 × 100 button at its centre, a second
// target up and left, the mask over the whole canvas and its touch area, a sibling before it.
class GuideMaskTest : public testkit::Headless {
protected:
    GuideMaskTest() {
        UseTempAssets();
        WriteFile("scenes/tutorial.json", R"({ "objects": [
            { "id": "canvas", "name": "Canvas", "components": [ { "type": "Canvas" } ] },
            { "id": "button", "name": "Button", "parent": "canvas", "components": [
                { "type": "RectTransform", "sizeDelta": [200, 100] }, { "type": "Image" } ] },
            { "id": "other", "name": "Other", "parent": "canvas", "components": [
                { "type": "RectTransform", "sizeDelta": [120, 80], "anchoredPosition": [-300, 500],
                  "pivot": [0, 1] }, { "type": "Image" } ] },
            { "id": "area", "name": "Area", "parent": "canvas", "components": [ { "type": "RectTransform" } ] },
            { "id": "mask", "name": "Mask", "parent": "canvas", "components": [
                { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
                { "type": "GuideMask", "_targetArea": { "ref": "area" } } ] } ] })");
        EXPECT_TRUE(world->LoadScene("scenes/tutorial.json")) << world->LastLoadError();
        mask = world->FindObjectOfType<GuideMask>();
        button = Named("Button");
        other = Named("Other");
        area = mask->TargetArea();
        counter = mask->GetGameObject()->AddComponent<RebuildCounter>();
        clicks = button->GetGameObject()->AddComponent<ClickCounter>();
        mask->SetColor({0, 0, 0, 0.7f});
        Frames(1);
    }

    RectTransform* Named(const std::string& name) const {
        for (auto& go : world->Objects())
            if (go->GetName() == name) return go->GetComponent<RectTransform>();
        return nullptr;
    }
    /// Plays on the target and draws one frame; the rebuild count starts from there.
    void PlayAndDraw(RectTransform* target) {
        mask->Play(target);
        Frames(1);
        counter->rebuilds = 0;
    }
    Graphic* Hit(glm::vec2 p) { return EventSystem::Get().Raycast(p); }

    GuideMask* mask = nullptr;
    RectTransform* button = nullptr;
    RectTransform* other = nullptr;
    RectTransform* area = nullptr;
    RebuildCounter* counter = nullptr;
    ClickCounter* clicks = nullptr;
};

TEST_F(GuideMaskTest, TheMeshIsAFrameAroundTheTargetsBounds) {
    PlayAndDraw(button);
    EXPECT_EQ(mask->TargetMin(), glm::vec2(-100, -50));
    EXPECT_EQ(mask->TargetMax(), glm::vec2(100, 50));

    const UiMesh& mesh = mask->Mesh();
    const std::array<glm::vec2, 8> expected{
        {{-540, -960}, {-100, -50}, {100, -50}, {540, -960}, {100, 50}, {540, 960}, {-100, 50}, {-540, 960}}};
    ASSERT_EQ(mesh.VertexCount(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const UiVertex& v = mesh.vertices[static_cast<size_t>(i)];
        EXPECT_EQ(glm::vec2(v.position), expected[static_cast<size_t>(i)]);
        EXPECT_EQ(v.color, mask->GetColor());
        EXPECT_EQ(v.uv, glm::vec2(0));
    }
    const std::vector<uint32_t> triangles{0, 1, 2, 2, 3, 0, 3, 2, 4, 4, 5, 3,
                                          6, 7, 5, 5, 4, 6, 7, 6, 1, 1, 0, 7};
    EXPECT_EQ(mesh.indices, triangles);
}

TEST_F(GuideMaskTest, OnlyPressesInsideTheHoleReachWhatLiesBeneath) {
    PlayAndDraw(button);
    struct Row {
        glm::vec2 point;
        bool passes;
    };
    const Row rows[] = {
        {{540, 960}, true},   // the target's centre
        {{639, 1009}, true},  // just inside its upper-right corner
        {{642, 960}, false},  // just right of it
        {{540, 1012}, false}, // just above it
        {{0, 0}, false},      // the screen's corners
        {{1079, 1919}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.point.x << ", " << row.point.y);
        Graphic* hit = Hit(row.point);
        if (row.passes)
            EXPECT_EQ(hit, button->GetGameObject()->GetComponent<Graphic>());
        else
            EXPECT_EQ(hit, mask);
    }
    // A real tap: the button hears it through the hole, not through the mask.
    Touch& touch = Touch::Get();
    touch.Down(0, {540, 960});
    Frames(1);
    touch.Up(0, {540, 960});
    Frames(1);
    touch.Down(0, {700, 960});
    Frames(1);
    touch.Up(0, {700, 960});
    Frames(1);
    EXPECT_EQ(clicks->clicks, 1);
}

TEST_F(GuideMaskTest, TheMeshIsRebuiltOnlyWhenTheHoleMoves) {
    PlayAndDraw(button);
    Frames(5);
    EXPECT_EQ(counter->rebuilds, 0) << "a still hole";

    area->SetAnchoredPosition(area->AnchoredPosition() + glm::vec2(1, 0));
    Frames(1);
    EXPECT_EQ(counter->rebuilds, 1);
    EXPECT_EQ(mask->TargetMin(), glm::vec2(-99, -50));
    EXPECT_EQ(mask->Mesh().vertices[1].position, glm::vec3(-99, -50, 0));

    // The hole is in the mask's own space: moving the mask moves it too.
    RectTransform* maskRect = mask->GetRectTransform();
    maskRect->SetAnchoredPosition({0, -10});
    Frames(1);
    EXPECT_EQ(counter->rebuilds, 2);
    EXPECT_EQ(mask->TargetMax(), glm::vec2(101, 60));

    // The hole follows the area, not the target, until the next Play.
    button->SetAnchoredPosition({50, 50});
    Frames(3);
    EXPECT_EQ(counter->rebuilds, 2);
    maskRect->SetAnchoredPosition({0, 0});
    PlayAndDraw(button);
    EXPECT_EQ(mask->TargetMin(), glm::vec2(-50, 0));
    EXPECT_EQ(Hit({640, 1010}), button->GetGameObject()->GetComponent<Graphic>());
}

TEST_F(GuideMaskTest, ADeactivatedAreaClosesTheHoleForDrawingAndPresses) {
    PlayAndDraw(button);
    area->GetGameObject()->SetActive(false);
    Frames(1);
    EXPECT_EQ(counter->rebuilds, 1);
    EXPECT_EQ(mask->TargetMin(), glm::vec2(0));
    EXPECT_EQ(mask->TargetMax(), glm::vec2(0));
    EXPECT_EQ(mask->Mesh().vertices[4].position, glm::vec3(0));
    // Nothing is drawn open there, so nothing may pass there.
    EXPECT_EQ(Hit({540, 960}), mask);

    area->GetGameObject()->SetActive(true);
    Frames(1);
    EXPECT_EQ(mask->TargetMax(), glm::vec2(100, 50));
    EXPECT_EQ(Hit({540, 960}), button->GetGameObject()->GetComponent<Graphic>());
}

TEST_F(GuideMaskTest, CloseHidesTheMaskAndPlayShowsItOverTheNewTarget) {
    mask->Init();
    EXPECT_EQ(GuideMask::Self.Get(), mask);
    PlayAndDraw(button);

    mask->Close();
    Frames(1);
    EXPECT_FALSE(mask->GetGameObject()->ActiveSelf());
    EXPECT_EQ(Hit({0, 0}), nullptr);

    // "Other": 120 × 80 with its pivot at the upper-left, 300 left of and 500 above the centre.
    mask->Play(other);
    EXPECT_TRUE(mask->GetGameObject()->ActiveSelf());
    EXPECT_EQ(mask->TargetMin(), glm::vec2(-300, 420)) << "refreshed within Play";
    EXPECT_EQ(mask->TargetMax(), glm::vec2(-180, 500));
    Frames(1);
    EXPECT_EQ(mask->Mesh().vertices[6].position, glm::vec3(-300, 500, 0));
    EXPECT_EQ(Hit({300, 1420}), other->GetGameObject()->GetComponent<Graphic>());
    EXPECT_EQ(Hit({540, 960}), mask) << "the old hole is closed";

    // No target: the hole shrinks to the mask's origin and the mask takes every press.
    mask->Play(nullptr);
    EXPECT_EQ(area->AnchoredPosition(), glm::vec2(1000, 1000));
    Frames(1);
    EXPECT_EQ(mask->TargetMin(), glm::vec2(0));
    EXPECT_EQ(mask->TargetMax(), glm::vec2(0));
    EXPECT_EQ(Hit({300, 1420}), mask);
}

} // namespace
