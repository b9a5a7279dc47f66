/*
 * Checks how canvases scale to the screen and how rectangles turn anchors, pivot, offsets and size
 * into screen positions. The tests set up a screen, build a canvas and a few rectangles with the
 * fixture's helpers, then compare world corners, which equal screen pixels here, with numbers
 * worked out by hand. Where a test sets no screen size, its numbers rest on a 1080 x 1920 screen
 * at scale 1, whose centre is (540, 960). A later screen change is followed by a frame before the
 * corners are read.
 */
#include "platform/time/screen.h"
#include "ui_fixture.h"

#include <cmath>

using namespace engine;

namespace {

// Takes just the lower-left and upper-right corners but checks all four, so a turned or mirrored
// rectangle fails even when its extent is right. The corners come out of float arithmetic, hence
// the tolerance of a thousandth of a pixel. `what` names the table row in a failure.
void ExpectCorners(const RectTransform& rt, glm::vec2 min, glm::vec2 max, const std::string& what) {
    const auto c = rt.GetWorldCorners();
    EXPECT_NEAR(c[0].x, min.x, 1e-3) << what;
    EXPECT_NEAR(c[0].y, min.y, 1e-3) << what;
    EXPECT_NEAR(c[2].x, max.x, 1e-3) << what;
    EXPECT_NEAR(c[2].y, max.y, 1e-3) << what;
    // Bottom-left, top-left, top-right, bottom-right.
    EXPECT_NEAR(c[1].x, min.x, 1e-3) << what;
    EXPECT_NEAR(c[1].y, max.y, 1e-3) << what;
    EXPECT_NEAR(c[3].x, max.x, 1e-3) << what;
    EXPECT_NEAR(c[3].y, min.y, 1e-3) << what;
}

class UiCanvas : public uitest::UiFixture {};

TEST_F(UiCanvas, ScalesTheReferenceResolutionToPhonesAndTablets) {
    struct Row {
        int width, height;
        float match;
        float scale;
        const char* what;
        bool expand = false;
    };
    // Match 0 uses width / 1080 and match 1 uses height / 1920. Between them the two ratios are
    // blended as powers, not added: 1536 / 1080 = 1.422 and 2048 / 1920 = 1.067 give 1.232 half
    // way, where a plain average would give 1.244.
    const Row rows[] = {
        {1080, 1920, 0, 1, "the reference phone"},
        {1440, 3120, 0, 1440.0f / 1080, "a tall phone keeps the width, grows in height"},
        {720, 1280, 0, 720.0f / 1080, "a small phone"},
        {1536, 2048, 0, 1536.0f / 1080, "a tablet in portrait, matching width"},
        {2048, 1536, 1, 0.8f, "a tablet in landscape, matching height"},
        {1536, 2048, 0.5f, std::sqrt(1536.0f / 1080 * 2048.0f / 1920), "half way: the geometric mean"},
        // Expanding fits the whole reference: the smaller scale wins, and the match is unused.
        {1440, 3120, 1, 1440.0f / 1080, "expand: a tall phone keeps the width", true},
        {1536, 2048, 0, 2048.0f / 1920, "expand: a tablet in portrait fits the height", true},
        {1280, 720, 0, 720.0f / 1920, "expand: a wide window fits the height", true},
    };
    for (const Row& r : rows) {
        Screen::Set(r.width, r.height, 326);
        Canvas* canvas = MakeCanvas(r.what);
        canvas->matchWidthOrHeight = r.match;
        canvas->expand = r.expand;
        // No frame runs in this loop, so the layout is asked for by hand, after the fields it
        // depends on are set.
        canvas->UpdateLayout();
        EXPECT_NEAR(canvas->ScaleFactor(), r.scale, 1e-4) << r.what;
        // The size is in canvas units, pixels divided by the scale: 2048 x 1536 at 0.8 is 2560 x
        // 1920 units.
        const glm::vec2 size = canvas->Size();
        EXPECT_NEAR(size.x, r.width / r.scale, 1e-2) << r.what;
        EXPECT_NEAR(size.y, r.height / r.scale, 1e-2) << r.what;
        // The canvas covers the screen exactly, whatever its scale.
        ExpectCorners(*canvas->GetComponent<RectTransform>(), {0, 0},
                      {static_cast<float>(r.width), static_cast<float>(r.height)}, r.what);
    }
}

TEST_F(UiCanvas, RectanglesLayOutFromAnchorsPivotAndOffsetsAtAnyScale) {
    struct Row {
        glm::vec2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        glm::vec2 min, max; // screen pixels at scale 1
        const char* what;
    };
    // The size is the anchored span of the parent plus the size delta, and the pivot sits at the
    // same fraction of that span, moved by the anchored position. In the last row the width is
    // 1080 - 100 = 980 and the pivot lies at 0.25 * 1080 = 270, so the left edge is 270 - 0.25 *
    // 980 = 25 and the right edge 1005.
    const Row rows[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}, {440, 910}, {640, 1010}, "centred"},
        {{0, 0},
         {1, 0},
         {0.5f, 0},
         {-40, 300},
         {0, 20},
         {20, 20},
         {1060, 320},
         "a bar stretched along the bottom"},
        {{1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -10}, {970, 1860}, {1070, 1910}, "top-right corner"},
        // Stretched: the size delta is shared out around the pivot.
        {{0, 0}, {1, 1}, {0.25f, 0.75f}, {-100, -200}, {0, 0}, {25, 150}, {1005, 1870}, "stretched, inset"},
    };
    // Doubling both screen sides doubles the scale, so the same units must land on exactly doubled
    // pixels.
    for (float scale : {1.0f, 2.0f}) {
        Screen::Set(static_cast<int>(1080 * scale), static_cast<int>(1920 * scale), 400.0f);
        Canvas* canvas = MakeCanvas();
        for (const Row& r : rows) {
            RectTransform* rt = MakeRect(canvas, r.what, r.anchored, r.sizeDelta, r.anchorMin, r.anchorMax);
            // Setting the pivot keeps the anchored position and moves the rectangle, so it can
            // come after the helper has placed it.
            rt->SetPivot(r.pivot);
            ExpectCorners(*rt, r.min * scale, r.max * scale, r.what);
        }
    }
}

TEST_F(UiCanvas, OffsetsMoveOneCornerAndKeepTheOther) {
    Canvas* canvas = MakeCanvas();
    RectTransform* rt = MakeRect(canvas, "panel", {0, 0}, {0, 0}, {0, 0}, {1, 1});
    // Each offset is measured from its own anchor corner: the upper one ends at 1080 - 30 = 1050
    // and 1920 - 40 = 1880.
    rt->SetOffsetMin({10, 20});
    rt->SetOffsetMax({-30, -40});
    ExpectCorners(*rt, {10, 20}, {1050, 1880}, "both offsets");
    rt->SetOffsetMin({0, 0});
    ExpectCorners(*rt, {0, 0}, {1050, 1880}, "the upper corner stays");
    EXPECT_EQ(rt->OffsetMax(), glm::vec2(-30, -40));
    // The anchors span the full 1080 units, so a width of 500 has to be reached through a size
    // delta of -580, not by moving the anchors.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 500);
    EXPECT_NEAR(rt->GetRect().width, 500, 1e-3);
    EXPECT_EQ(rt->AnchorMin(), glm::vec2(0, 0)) << "the anchors are kept";

    // A child anchored at its parent's lower-left corner follows the parent's pivot change.
    RectTransform* parent = MakeRect(canvas, "parent", {0, 0}, {200, 100});
    RectTransform* child = MakeRect(parent, "child", {5, 5}, {10, 10}, {0, 0}, {0, 0});
    child->SetPivot({0, 0});
    ExpectCorners(*child, {445, 915}, {455, 925}, "nested");
    // The parent's pivot stays at the screen centre, so its lower-left corner goes from (440, 910)
    // to (540, 960) and takes the child 100 right and 50 up.
    parent->SetPivot({0, 0});
    ExpectCorners(*child, {545, 965}, {555, 975}, "the parent moved round its new pivot");
}

TEST_F(UiCanvas, ScreenPointsBecomeLocalPointsInTurnedAndScaledRectangles) {
    Screen::Set(2160, 3840, 480); // scale 2
    Canvas* canvas = MakeCanvas();
    RectTransform* rt = MakeRect(canvas, "card", {100, 0}, {200, 100});
    struct Row {
        glm::vec2 screen, local;
    };
    // The card's centre is 100 units right of the middle, at 1080 + 2 * 100 = 1280 pixels. Local
    // points start at the pivot and are in units, so 200 pixels to the right is local 100.
    const Row plain[] = {{{1280, 1920}, {0, 0}}, {{1080, 1820}, {-100, -50}}, {{1480, 2020}, {100, 50}}};
    for (const Row& r : plain) {
        glm::vec2 local;
        ASSERT_TRUE(rt->ScreenPointToLocalPoint(r.screen, nullptr, local));
        EXPECT_NEAR(local.x, r.local.x, 1e-3);
        EXPECT_NEAR(local.y, r.local.y, 1e-3);
    }
    EXPECT_TRUE(rt->ContainsScreenPoint({1480, 2020}, nullptr)) << "edges count";
    EXPECT_FALSE(rt->ContainsScreenPoint({1481, 1920}, nullptr));

    // Turned a quarter to the left and doubled: local x now runs up the screen.
    rt->GetTransform()->SetLocalEulerAngles({0, 0, 90});
    rt->GetTransform()->SetLocalScale({2, 2, 1});
    glm::vec2 local;
    // Canvas scale and own scale multiply to 4 pixels a unit, so 400 pixels up is local x 100.
    ASSERT_TRUE(rt->ScreenPointToLocalPoint({1280, 1920 + 400}, nullptr, local));
    EXPECT_NEAR(local.x, 100, 1e-3);
    EXPECT_NEAR(local.y, 0, 1e-3);
    // Local y now runs to the left with a half height of 50 units, or 200 pixels: 190 is inside,
    // 410 is not.
    EXPECT_TRUE(rt->ContainsScreenPoint({1280 - 190, 1920}, nullptr));
    EXPECT_FALSE(rt->ContainsScreenPoint({1280 + 410, 1920}, nullptr));
}

TEST_F(UiCanvas, LayoutFollowsTheScreenAndTakesOverDirectMoves) {
    Canvas* canvas = MakeCanvas();
    RectTransform* label = MakeRect(canvas, "label", {0, -100}, {400, 100}, {0.5f, 1}, {0.5f, 1});
    ExpectCorners(*label, {340, 1770}, {740, 1870}, "under the top edge");

    Screen::Set(1080, 2400, 420);
    Frames(1);
    ExpectCorners(*label, {340, 2250}, {740, 2350}, "a taller screen: still under the top edge");

    // Moving the Transform is taken over as the anchored position.
    label->GetTransform()->SetPosition({600, 2000, 0});
    // The position is measured from the anchor at the top middle, (540, 2400) on the taller
    // screen: 600 - 540 = 60 and 2000 - 2400 = -400.
    EXPECT_NEAR(label->AnchoredPosition().x, 60, 1e-3);
    EXPECT_NEAR(label->AnchoredPosition().y, -400, 1e-3);
    // A layout that still used the old anchored position would put the label back here.
    Frames(1);
    EXPECT_NEAR(label->GetTransform()->Position().y, 2000, 1e-3) << "the next layout keeps the move";

    // The anchored 3D position carries the local z.
    label->SetAnchoredPosition3D({0, 227, 5});
    EXPECT_EQ(label->AnchoredPosition3D(), glm::vec3(0, 227, 5));
    EXPECT_EQ(label->GetTransform()->LocalPosition().z, 5);
}

TEST_F(UiCanvas, BoundsInAnotherSpaceAndAfterAReparent) {
    Canvas* canvas = MakeCanvas();
    RectTransform* target = MakeRect(canvas, "target", {0, 0}, {200, 100});
    const Rect bounds = target->BoundsIn(*canvas->GetTransform());
    EXPECT_EQ(bounds, (Rect{-100, -50, 200, 100})) << "in the canvas's own space, origin at its centre";

    // Re-parenting without keeping the world pose lays out against the new parent.
    RectTransform* holder = MakeRect(canvas, "holder", {-300, 0}, {300, 300});
    // The anchored position (0, 0) is kept and now counts from the holder's centre, at 540 - 300 =
    // 240 across.
    target->GetTransform()->SetParent(holder->GetTransform(), false);
    target->ForceUpdateRectTransforms();
    ExpectCorners(*target, {140, 910}, {340, 1010}, "centred in the holder");
    // Keeping the world pose keeps it on the screen.
    target->GetTransform()->SetParent(canvas->GetTransform(), true);
    // The corners are read in the same frame as the parent change, so the layout is forced first.
    target->ForceUpdateRectTransforms();
    ExpectCorners(*target, {140, 910}, {340, 1010}, "kept where it was");
    EXPECT_NEAR(target->AnchoredPosition().x, -300, 1e-3);
}

} // namespace
