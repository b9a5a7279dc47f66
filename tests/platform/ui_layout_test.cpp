// The layout kept between frames: whatever changes a rectangle's inputs, no read and no frame
// sees a stale rectangle, and a frame lays out only what changed.

#include "platform/time/screen.h"
#include "ui_fixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

/// Runs a change from its Update: after the press handling's pass, before the drawing's.
struct Changer : Component {
    SNAPFIT_OBJECT(Changer)
public:
    std::function<void()> change;
    void Update() override {
        if (change) std::exchange(change, nullptr)();
    }
};

/// The layout worked out from scratch from the public fields, climbing to the top: what the
/// kept layout must equal.
struct Expected {
    Rect rect;
    glm::vec2 local{0.0f};
};

Expected FromScratch(const RectTransform& rt) {
    Rect parent{};
    if (const Transform* p = rt.GetTransform()->Parent())
        if (const auto* prt = p->GetGameObject()->GetComponent<RectTransform>())
            parent = FromScratch(*prt).rect;
    const glm::vec2 size = (rt.AnchorMax() - rt.AnchorMin()) * parent.Size() + rt.SizeDelta();
    const glm::vec2 anchor = rt.AnchorMin() + (rt.AnchorMax() - rt.AnchorMin()) * rt.Pivot();
    return {{-rt.Pivot().x * size.x, -rt.Pivot().y * size.y, size.x, size.y},
            parent.Min() + anchor * parent.Size() + rt.AnchoredPosition()};
}

void ExpectRect(const Rect& got, const Rect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3) << what;
}

class UiLayout : public uitest::UiFixture {
public:
    /// canvas > panel (stretched, inset) > row (stretched across, pivot at its left) > cell
    /// (an image in the row's top-right corner) and label (an image filling the row); beside
    /// the panel a holder, and a plain object (no rectangle) holding the loose rectangle.
    void Build() {
        canvas = MakeCanvas();
        panel = MakeRect(canvas, "panel", {0, 0}, {-100, -200}, {0, 0}, {1, 1});
        row = MakeRect(panel, "row", {10, 0}, {-40, 300}, {0, 0.5f}, {1, 0.5f});
        row->SetPivot({0, 0.5f});
        cell = MakeGraphic(row, "cell", {0, 0}, {50, 40});
        cell->GetRectTransform()->SetAnchorMin({1, 1});
        cell->GetRectTransform()->SetAnchorMax({1, 1});
        cell->GetRectTransform()->SetPivot({1, 1});
        label = MakeGraphic(row, "label", {0, 0}, {-8, -8});
        label->GetRectTransform()->SetAnchorMin({0, 0});
        label->GetRectTransform()->SetAnchorMax({1, 1});
        holder = MakeRect(canvas, "holder", {-200, 300}, {300, 500});
        bare = GameObject::Create("bare", panel->GetTransform());
        loose = MakeRect(bare->GetTransform(), "loose", {5, 5}, {-10, 20}, {0, 0}, {1, 1});
        for (GameObject* go :
             {canvas->GetGameObject(), panel->GetGameObject(), row->GetGameObject(), cell->GetGameObject(),
              label->GetGameObject(), holder->GetGameObject(), bare, loose->GetGameObject()})
            nodes.push_back(go);
        changer = GameObject::Create("changer")->AddComponent<Changer>();
        Frames(2);
    }

    void Fresh() {
        nodes.clear();
        world = nullptr;
        world = std::make_unique<World>();
        Build();
    }

    /// The rectangles there are now (a row may have destroyed one, or added one).
    std::vector<RectTransform*> All() const {
        std::vector<RectTransform*> out;
        for (GameObject* go : nodes)
            if (auto* rt = go->GetComponent<RectTransform>()) out.push_back(rt);
        return out;
    }

    /// Every rectangle read now equals one worked out from scratch.
    void ExpectReadsRight(const std::string& what) const {
        for (RectTransform* rt : All()) {
            const std::string name = what + ": " + rt->GetGameObject()->GetName();
            ExpectRect(rt->GetRect(), FromScratch(*rt).rect, name);
            const auto corners = rt->GetWorldCorners();
            const glm::vec3 low = rt->GetTransform()->TransformPoint({FromScratch(*rt).rect.Min(), 0});
            EXPECT_NEAR(corners[0].x, low.x, 1e-3) << name;
            EXPECT_NEAR(corners[0].y, low.y, 1e-3) << name;
        }
    }

    /// After a frame, before anything reads a rectangle: every Transform the frame's passes
    /// lay out stands where the layout puts it and every image's mesh fills its rectangle, as
    /// drawn. The passes lay out the rectangles of a canvas: those with an unbroken chain of
    /// rectangles up to it (one under an object with none moves only when set or read).
    void ExpectFrameRight(const std::string& what) const {
        std::vector<RectTransform*> all;
        for (RectTransform* rt : All()) {
            const Transform* top = rt->GetTransform();
            while (top->Parent() && top->Parent()->GetGameObject()->GetComponent<RectTransform>())
                top = top->Parent();
            if (top->GetGameObject()->GetComponent<Canvas>()) all.push_back(rt);
        }
        std::vector<Expected> expected;
        for (RectTransform* rt : all) expected.push_back(FromScratch(*rt));
        for (size_t i = 0; i < all.size(); ++i) {
            const std::string name = what + ": " + all[i]->GetGameObject()->GetName();
            const glm::vec3 local = all[i]->GetTransform()->LocalPosition();
            EXPECT_NEAR(local.x, expected[i].local.x, 1e-3) << name;
            EXPECT_NEAR(local.y, expected[i].local.y, 1e-3) << name;
            if (const auto* g = all[i]->GetGameObject()->GetComponent<Graphic>()) {
                ASSERT_EQ(g->Mesh().VertexCount(), 4) << name;
                ExpectRect(Rect::MinMax(glm::vec2(g->Mesh().vertices[0].position),
                                        glm::vec2(g->Mesh().vertices[2].position)),
                           expected[i].rect, name + " (mesh)");
            }
        }
    }

    using Headless::world;
    Canvas* canvas = nullptr;
    RectTransform *panel = nullptr, *row = nullptr, *holder = nullptr, *loose = nullptr;
    Image *cell = nullptr, *label = nullptr;
    GameObject* bare = nullptr;
    std::vector<GameObject*> nodes;
    Changer* changer = nullptr;
};

TEST_F(UiLayout, NoReadAndNoFrameSeesAStaleRectangle) {
    struct Row {
        const char* what;
        std::function<void(UiLayout&)> change;
    };
    const Row rows[] = {
        {"the panel moved",
         [](UiLayout& t) {
             t.panel->SetAnchoredPosition({30, -20});
         }},
        {"the panel resized",
         [](UiLayout& t) {
             t.panel->SetSizeDelta({-300, -100});
         }},
        {"an anchor of the row",
         [](UiLayout& t) {
             t.row->SetAnchorMax({0.5f, 0.7f});
         }},
        {"the row's pivot",
         [](UiLayout& t) {
             t.row->SetPivot({1, 0});
         }},
        {"the row's lower corner",
         [](UiLayout& t) {
             t.row->SetOffsetMin({-50, -60});
         }},
        {"the row's width",
         [](UiLayout& t) { t.row->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 333); }},
        {"the panel's Transform moved directly",
         [](UiLayout& t) {
             t.panel->GetTransform()->SetPosition({700, 900, 0});
         }},
        {"the row moved into the holder",
         [](UiLayout& t) { t.row->GetTransform()->SetParent(t.holder->GetTransform(), false); }},
        {"the row moved into the holder, keeping its place",
         [](UiLayout& t) { t.row->GetTransform()->SetParent(t.holder->GetTransform(), true); }},
        {"the panel resized, then the row moved under the holder",
         [](UiLayout& t) {
             t.panel->SetSizeDelta({-500, -500});
             t.row->GetTransform()->SetParent(t.holder->GetTransform(), false);
         }},
        {"a rectangle given to the plain object over the loose one",
         [](UiLayout& t) { t.bare->AddComponent<RectTransform>(); }},
        {"the panel's rectangle destroyed",
         [](UiLayout& t) {
             // Its graphics keep theirs: only the row and below lose the panel's.
             t.world->DestroyImmediate(t.panel);
         }},
        {"two changes down one chain",
         [](UiLayout& t) {
             t.panel->SetSizeDelta({-10, -10});
             t.label->GetRectTransform()->SetSizeDelta({20, 20});
             t.row->SetAnchorMin({0.2f, 0.1f});
         }},
    };
    for (const bool midFrame : {false, true})
        for (const Row& r : rows) {
            const std::string what = std::string(r.what) + (midFrame ? " (from an Update)" : "");
            SCOPED_TRACE(what);
            Fresh();
            if (midFrame) {
                // Changed after the presses' pass: only the drawing's can lay it out.
                changer->change = [&] { r.change(*this); };
                Frames(1);
                ExpectFrameRight(what);
            } else {
                r.change(*this);
                // Read before any pass: each read lays out the dirty chain above it.
                ExpectReadsRight(what);
                Fresh();
                r.change(*this);
                Frames(1);
                ExpectFrameRight(what);
            }
            ExpectReadsRight(what + ", read after");
        }
}

TEST_F(UiLayout, ADirectMoveIsTakenOverAgainstTheRectangleItWasMadeIn) {
    Build();
    // The row's reference point, in the panel's rectangle before it changes.
    const Rect before = panel->GetRect();
    const glm::vec2 anchor = row->AnchorMin() + (row->AnchorMax() - row->AnchorMin()) * row->Pivot();
    const glm::vec2 reference = before.Min() + anchor * before.Size();
    row->GetTransform()->SetLocalPosition({123, 45, 0});
    // Resized before anything read the row: the move still counts from where it was made.
    panel->SetSizeDelta({-400, -600});
    EXPECT_NEAR(row->AnchoredPosition().x, 123 - reference.x, 1e-3);
    EXPECT_NEAR(row->AnchoredPosition().y, 45 - reference.y, 1e-3);
    Frames(1);
    ExpectFrameRight("after the frame");
}

TEST_F(UiLayout, TheCanvasFollowsTheScreenDownToItsDeepestRectangle) {
    Build();
    Screen::Set(1440, 2200, 420);
    Frames(1);
    ExpectFrameRight("a new screen");
    ExpectReadsRight("a new screen");
    // In canvas units: the panel's right edge 50 in, the row's 30 short of it, the label's 4.
    EXPECT_NEAR(label->GetRectTransform()->GetWorldCorners()[2].x, (1080 - 50 - 30 - 4) * 1440.0f / 1080,
                1e-2);
}

TEST_F(UiLayout, AFrameLaysOutOnlyWhatChanged) {
    Build();
    const uint64_t start = RectTransform::LayoutCount();
    Frames(3);
    EXPECT_EQ(RectTransform::LayoutCount(), start) << "nothing changed: nothing laid out";

    struct Row {
        const char* what;
        std::function<void(UiLayout&)> change;
        uint64_t layouts; // in the setter and the frame's passes together
    };
    const Row rows[] = {
        {"a leaf moved: itself",
         [](UiLayout& t) {
             t.cell->GetRectTransform()->SetAnchoredPosition({-3, -3});
         },
         1},
        {"the row moved: itself, not what lies in it",
         [](UiLayout& t) {
             t.row->SetAnchoredPosition({0, 50});
         },
         1},
        {"the row resized: itself and its two images",
         [](UiLayout& t) {
             t.row->SetSizeDelta({0, 100});
         },
         3},
        {"the same size again: nothing",
         [](UiLayout& t) {
             t.row->SetSizeDelta({0, 100});
         },
         0},
        // Not the loose one: under an object with no rectangle it does not lie in the canvas.
        {"a new screen: the whole canvas", [](UiLayout&) { Screen::Set(900, 1600, 420); }, 6},
    };
    for (const Row& r : rows) {
        const uint64_t before = RectTransform::LayoutCount();
        r.change(*this);
        Frames(1);
        EXPECT_EQ(RectTransform::LayoutCount() - before, r.layouts) << r.what;
    }
}

} // namespace
