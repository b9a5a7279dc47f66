/*
 * Checks when graphics rebuild their meshes, what those meshes contain and in which order graphics
 * are drawn. A change to a graphic or its rectangle marks it, the next frame rebuilds it once, and
 * the tests then read vertices and indices. Vertex positions are relative to the rectangle's
 * pivot, so a centred 100 x 50 rectangle runs from (-50, -25) to (50, 25).
 */
#include "platform/assets/asset_store.h"
#include "platform/ui/shadow.h"
#include "platform/ui/text.h"
#include "ui_fixture.h"

using namespace engine;

namespace {

/// A custom graphic: a triangle in its rectangle, counting its builds.
struct Wedge : Graphic {
    SNAPFIT_OBJECT(Wedge)
public:
    int builds = 0;

protected:
    // Reads colour and rectangle size at build time, so a change to either shows only after
    // another build. It uses no position on the screen, which is why moving the object can keep
    // the mesh.
    void FillMesh(UiMesh& mesh) override {
        ++builds;
        const Rect r = GetRectTransform()->GetRect();
        const int a = mesh.AddVertex({r.x, r.y, 0}, GetColor(), {0, 0});
        const int b = mesh.AddVertex({r.x + r.width, r.y, 0}, GetColor(), {1, 0});
        const int c = mesh.AddVertex({r.x, r.y + r.height, 0}, GetColor(), {0, 1});
        mesh.AddTriangle(a, b, c);
    }
};

class UiGraphic : public uitest::UiFixture {};

TEST_F(UiGraphic, MeshesAreRebuiltOnceAFrameAndOnlyWhenMarked) {
    Canvas* canvas = MakeCanvas();
    auto* wedge = MakeGraphic<Wedge>(canvas, "wedge", {0, 0}, {100, 50});
    Frames(1);
    ASSERT_EQ(wedge->builds, 1);
    EXPECT_FALSE(wedge->NeedsRebuild());
    ASSERT_EQ(wedge->Mesh().VertexCount(), 3);
    EXPECT_EQ(wedge->Mesh().vertices[1].position, glm::vec3(50, -25, 0))
        << "rectangle space: origin at the pivot";

    struct Row {
        std::function<void()> change;
        int builds;
        const char* what;
    };
    RectTransform* rt = wedge->GetRectTransform();
    // The rows share one wedge and run in order. The repeated colour counts as unchanged only
    // because the row before has set it, and the row that hides the object has to stay last.
    const Row rows[] = {
        {[] {}, 0, "nothing changed"},
        {[&] {
             rt->SetAnchoredPosition({30, 40});
         },
         0, "moving keeps the mesh"},
        {[&] {
             wedge->SetColor({1, 0, 0, 1});
         },
         1, "a new colour"},
        {[&] {
             wedge->SetColor({1, 0, 0, 1});
         },
         0, "the same colour again"},
        {[&] {
             rt->SetSizeDelta({120, 50});
         },
         1, "a new size"},
        {[&] {
             wedge->SetVerticesDirty();
             wedge->SetAllDirty();
         },
         1, "marked twice in a frame: built once"},
        {[&] { canvas->GetTransform()->GetChild(0)->GetGameObject()->SetActive(false); }, 0,
         "hidden: not built"},
    };
    for (const Row& r : rows) {
        // Compares the difference, since the counter keeps the builds of earlier rows.
        const int before = wedge->builds;
        r.change();
        Frames(1);
        EXPECT_EQ(wedge->builds - before, r.builds) << r.what;
    }
    // Hiding the object leaves the mesh of its last build in place, still red.
    EXPECT_EQ(wedge->Mesh().vertices[0].color, (Color{1, 0, 0, 1}));
}

TEST_F(UiGraphic, AShadowDrawsAnOffsetCopyUnderTheGraphic) {
    Canvas* canvas = MakeCanvas();
    Image* card = MakeGraphic(canvas, "card", {0, 0}, {100, 100});
    card->SetColor({1, 1, 1, 0.5f});
    auto* shadow = card->GetGameObject()->AddComponent<Shadow>();
    shadow->SetEffectDistance({4, -6});
    Frames(1);
    const UiMesh& mesh = card->Mesh();
    // Four vertices and two triangles for the shadow's copy, and the same again for the card.
    ASSERT_EQ(mesh.VertexCount(), 8);
    ASSERT_EQ(mesh.TriangleCount(), 4);
    // The copy comes first, so it is drawn first.
    EXPECT_EQ(mesh.vertices[0].position, glm::vec3(-46, -56, 0));
    EXPECT_EQ(mesh.vertices[0].color, (Color{0, 0, 0, 0.25f}))
        << "half the shadow's 0.5, as the card is half clear";
    EXPECT_EQ(mesh.vertices[4].position, glm::vec3(-50, -50, 0));
    // The first two triangles use vertices 0 to 3, the copy, and the last two use 4 to 7, the
    // card. Triangles are drawn in index order, so mixing the two sets would put shadow over card.
    for (int i = 0; i < 6; ++i) EXPECT_LT(mesh.indices[static_cast<size_t>(i)], 4u);
    for (int i = 6; i < 12; ++i) EXPECT_GE(mesh.indices[static_cast<size_t>(i)], 4u);

    shadow->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(card->Mesh().VertexCount(), 4) << "disabling the shadow rebuilds without it";
}

class UiImage : public uitest::UiFixture {
protected:
    /// A 4 x 2 red sprite.
    std::shared_ptr<Sprite> WideSprite() {
        UseTempAssets();
        static const unsigned char PNG_4X2[] = {
            0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
            0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x7f,
            0xa8, 0x7d, 0x63, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
            0xcf, 0xc0, 0xf0, 0x1f, 0x19, 0x33, 0xa0, 0x0b, 0x00, 0x00, 0x0f, 0x21, 0x0f, 0xf1, 0x04,
            0x37, 0xc6, 0x9f, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
        // The length is passed because the data contains zero bytes, at which a plain C string
        // would end.
        WriteFile("sprites/wide.png", std::string(reinterpret_cast<const char*>(PNG_4X2), sizeof(PNG_4X2)));
        LoadContext ctx;
        auto sprite = std::dynamic_pointer_cast<Sprite>(AssetStore::Get().Load("sprites/wide.png", ctx));
        EXPECT_TRUE(sprite) << ctx.error;
        return sprite;
    }
};

TEST_F(UiImage, ImagesFillTheirRectangleOrKeepTheSpriteAspect) {
    auto sprite = WideSprite();
    ASSERT_TRUE(sprite);
    ASSERT_EQ(sprite->width, 4);

    Canvas* canvas = MakeCanvas();
    Image* image = MakeGraphic(canvas, "picture", {0, 0}, {200, 200});
    // The image is given a raw pointer, so the local shared pointer is kept until the test ends.
    image->SetSprite(sprite.get());
    Frames(1);
    EXPECT_EQ(image->Mesh().vertices[0].position, glm::vec3(-100, -100, 0));
    EXPECT_EQ(image->Mesh().vertices[2].uv, glm::vec2(1, 1));
    image->SetPreserveAspect(true);
    Frames(1);
    // The sprite is twice as wide as high, so in a 200 x 200 square it fills the width and takes
    // 100 of the height, centred: y runs from -50 to 50.
    EXPECT_EQ(image->Mesh().vertices[0].position, glm::vec3(-100, -50, 0));
    EXPECT_EQ(image->Mesh().vertices[2].position, glm::vec3(100, 50, 0));
}

TEST_F(UiImage, ASlicedImageKeepsItsEdgesAndShrinksThemToFit) {
    auto sprite = WideSprite();
    ASSERT_TRUE(sprite);
    Canvas* canvas = MakeCanvas();
    Image* image = MakeGraphic(canvas, "panel", {0, 0}, {200, 100});
    image->SetSprite(sprite.get());
    image->SetBorder({1, 0, 1, 1}, 10); // 10 units a sprite pixel; no bottom edge
    Frames(1);
    // Held as a reference, so the checks after later frames see the rebuilt mesh.
    const UiMesh& m = image->Mesh();
    // Columns at -100, -90, 90, 100; rows at -50, 40, 50: six pieces, none of no height.
    ASSERT_EQ(m.TriangleCount(), 12);
    EXPECT_EQ(m.vertices[0].position, glm::vec3(-100, -50, 0));
    // Each piece has four vertices of its own, with the third at its upper right. Index 2
    // therefore belongs to the first piece and index 6 to the second.
    EXPECT_EQ(m.vertices[2].position, glm::vec3(-90, 40, 0)) << "the corner piece keeps its 10 units";
    EXPECT_EQ(m.vertices[2].uv, glm::vec2(0.25f, 0.5f)) << "one of the sprite's 4 columns, half its 2 rows";
    EXPECT_EQ(m.vertices[6].position, glm::vec3(90, 40, 0)) << "the middle stretches";

    // Narrower than its two edges: they shrink to half the width each, the middle goes.
    image->GetRectTransform()->SetSizeDelta({12, 100});
    Frames(1);
    ASSERT_EQ(m.TriangleCount(), 8);
    EXPECT_EQ(m.vertices[2].position.x, 0);

    // Keeping the aspect draws the whole sprite once, as before.
    image->SetPreserveAspect(true);
    Frames(1);
    EXPECT_EQ(m.TriangleCount(), 2);
}

TEST_F(UiGraphic, TheDrawingOrderIsHierarchyOrderCanvasByCanvas) {
    Canvas* overlay = MakeCanvas("overlay", 1);
    MakeGraphic(overlay, "hand", {0, 0}, {10, 10});
    Canvas* main = MakeCanvas("main", 0);
    Image* bar = MakeGraphic(main, "bar", {0, 0}, {10, 10});
    MakeGraphic(bar, "card", {0, 0}, {10, 10});
    MakeGraphic<Text>(bar, "label", {0, 0}, {10, 10})->SetText("Level 3");
    Image* banner = MakeGraphic(main, "banner", {0, 0}, {10, 10});
    // Created last but moved to the front of its siblings, so it has to be drawn first.
    banner->GetTransform()->SetAsFirstSibling();

    std::vector<std::string> names;
    // Canvases come in sorting order, and within each one a parent comes before its children. The
    // overlay was created first but has the higher order, so its hand ends the list.
    for (Graphic* g : EventSystem::Get().GraphicsInDrawingOrder())
        names.push_back(g->GetGameObject()->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"banner", "bar", "card", "label", "hand"}));
}

} // namespace
