/*
 * Checks the quads that Drawing::DrawLine queues by reading them back from Gui::Quads(), so
 * geometry, tint and texture are compared as numbers and not as pixels. One draw adds one quad,
 * and a test draws first and then inspects the newest. The expected bar runs from the first point
 * to the second, with its centre line moved half a pixel across. The GUI's matrix and colours and
 * the cached Drawing::lineTex outlive a single call, so the later tests check that the former are
 * put back and that the latter is renewed after it is destroyed or its world ends.
 */
#include "game/ui/drawing.h"
#include "platform/ui/gui.h"
#include "testkit/engine/headless.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using engine::Color;
using engine::Gui;
using engine::GuiQuad;
using engine::Rect;

namespace {

class DrawingTest : public testkit::Headless {
protected:
    // Needs at least one quad queued in the current world: back() on an empty list is undefined.
    // The reference is only good until the next draw, which may move the list's storage.
    static const GuiQuad& Last() { return Gui::Quads().back(); }
};

// Compares corners in the bar's own order, which turns with the line. For a line pointing down,
// the first corner is (11.5, 20), to the right of the start on the screen. The tolerance absorbs
// the rounding of the rotation.
void ExpectCorners(const GuiQuad& q, std::array<glm::vec2, 4> expected, const char* what) {
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(q.corners[i].x, expected[i].x, 1e-3) << what << " corner " << i;
        EXPECT_NEAR(q.corners[i].y, expected[i].y, 1e-3) << what << " corner " << i;
    }
}

TEST_F(DrawingTest, ALineIsABarFromTheFirstPointTurnedTowardsTheSecond) {
    struct Row {
        const char* what;
        glm::vec2 a, b;
        float width;
        std::array<glm::vec2, 4> corners; // the unit square's top-left, top-right, bottom-right, bottom-left
    };
    // The half-pixel shift is the line's direction turned by a quarter. For "right", (1, 0)
    // becomes (0, 1) and y 20 moves to 20.5; for "down", (0, 1) becomes (-1, 0) and x 10 moves to
    // 9.5. Half the width, 2, then goes to either side.
    const Row rows[] = {
        // 100 x 4, its thickness centred on y = 20.5.
        {"right", {10, 20}, {110, 20}, 4, {{{10, 18.5f}, {110, 18.5f}, {110, 22.5f}, {10, 22.5f}}}},
        // Pointing up: turned -90 degrees, centred on x = 10.5, spanning y 20 to 120.
        {"up", {10, 120}, {10, 20}, 4, {{{8.5f, 120}, {8.5f, 20}, {12.5f, 20}, {12.5f, 120}}}},
        // Pointing down: +90 degrees, centred on x = 9.5.
        {"down", {10, 20}, {10, 120}, 4, {{{11.5f, 20}, {11.5f, 120}, {7.5f, 120}, {7.5f, 20}}}},
        // Two equal points: nothing of any length.
        {"point", {10, 20}, {10, 20}, 4, {{{10, 18.5f}, {10, 18.5f}, {10, 22.5f}, {10, 22.5f}}}},
    };
    for (const Row& r : rows) {
        Drawing::DrawLine(r.a, r.b, Color{0, 0, 1, 1}, r.width);
        ExpectCorners(Last(), r.corners, r.what);
        EXPECT_EQ(Last().tint, (Color{0, 0, 1, 1})) << r.what;
        EXPECT_EQ(Last().texture.Get(), Drawing::lineTex.Get());
    }
}

TEST_F(DrawingTest, ARectangleDrawsItsDiagonalInTheContentColour) {
    Gui::SetContentColor({0.2f, 0.4f, 0.6f, 1});
    Drawing::DrawLine(Rect{0, 0, 30, 40});
    const GuiQuad& q = Last();
    EXPECT_EQ(q.tint, (Color{0.2f, 0.4f, 0.6f, 1}));
    // A bar 50 long and 1 wide, from (0, 0) along (0.6, 0.8), shifted half a pixel across it.
    EXPECT_NEAR(glm::distance(q.corners[0], q.corners[1]), 50, 1e-3);
    EXPECT_NEAR(glm::distance(q.corners[1], q.corners[2]), 1, 1e-3);
    // The direction (0.6, 0.8) turned by a quarter. The midpoints of the two short ends cancel the
    // width, leaving the centre line: it should run from (-0.4, 0.3) to (29.6, 40.3).
    const glm::vec2 across{-0.8f, 0.6f};
    const glm::vec2 startMid = (q.corners[0] + q.corners[3]) * 0.5f,
                    endMid = (q.corners[1] + q.corners[2]) * 0.5f;
    EXPECT_NEAR(glm::distance(startMid, across * 0.5f), 0, 1e-3);
    EXPECT_NEAR(glm::distance(endMid, glm::vec2(30, 40) + across * 0.5f), 0, 1e-3);
}

TEST_F(DrawingTest, EveryOverloadFillsItsDefaultsAndRestoresTheGuiState) {
    // A translation moves the quad but keeps its lengths, so the distances below hold under this
    // matrix and only the restored state depends on it.
    const glm::mat4 matrix = glm::translate(glm::mat4(1.0f), glm::vec3(3, 4, 0));
    // The half-strength tint differs from both expected colours, so a line that took or multiplied
    // in the GUI colour would fail the tint check.
    const Color tint{0.5f, 0.5f, 0.5f, 0.5f}, content{0, 1, 0, 1}, red{1, 0, 0, 1};
    const Rect rect{0, 0, 30, 40};
    // These are the ends of the rectangle's diagonal, so the rectangle and the point overloads
    // share one expected length: the root of 30² + 40², which is 50.
    const glm::vec2 a{0, 0}, b{30, 40};
    struct Row {
        const char* what;
        // One signature for all eight overloads; each lambda captures nothing, which lets it
        // convert to this plain pointer, and ignores the arguments it has no use for.
        void (*draw)(const Rect&, glm::vec2, glm::vec2);
        Color colour;
        float width;
    };
    const Row rows[] = {
        {"rect", [](const Rect& r, glm::vec2, glm::vec2) { Drawing::DrawLine(r); }, content, 1},
        {"rect colour",
         [](const Rect& r, glm::vec2, glm::vec2) {
             Drawing::DrawLine(r, Color{1, 0, 0, 1});
         },
         red, 1},
        {"rect width", [](const Rect& r, glm::vec2, glm::vec2) { Drawing::DrawLine(r, 6.0f); }, content, 6},
        {"rect both",
         [](const Rect& r, glm::vec2, glm::vec2) {
             Drawing::DrawLine(r, Color{1, 0, 0, 1}, 6.0f);
         },
         red, 6},
        {"points", [](const Rect&, glm::vec2 p, glm::vec2 q) { Drawing::DrawLine(p, q); }, content, 1},
        {"points colour",
         [](const Rect&, glm::vec2 p, glm::vec2 q) {
             Drawing::DrawLine(p, q, Color{1, 0, 0, 1});
         },
         red, 1},
        {"points width", [](const Rect&, glm::vec2 p, glm::vec2 q) { Drawing::DrawLine(p, q, 6.0f); },
         content, 6},
        {"points both",
         [](const Rect&, glm::vec2 p, glm::vec2 q) {
             Drawing::DrawLine(p, q, Color{1, 0, 0, 1}, 6.0f);
         },
         red, 6},
    };
    for (const Row& r : rows) {
        // Set afresh for each row, so state left behind by one overload cannot change the result
        // of the next.
        Gui::SetMatrix(matrix);
        Gui::SetColor(tint);
        Gui::SetContentColor(content);
        r.draw(rect, a, b);
        EXPECT_EQ(Gui::Matrix(), matrix) << r.what;
        EXPECT_EQ(Gui::GetColor(), tint) << r.what;
        const GuiQuad& q = Last();
        EXPECT_EQ(q.tint, r.colour) << r.what;
        EXPECT_NEAR(glm::distance(q.corners[1], q.corners[2]), r.width, 1e-3) << r.what;
        EXPECT_NEAR(glm::distance(q.corners[0], q.corners[1]), 50, 1e-3) << r.what;
    }
}

TEST_F(DrawingTest, ADestroyedLineTextureIsMadeAgain) {
    Drawing::DrawLine(glm::vec2(0, 0), glm::vec2(1, 0));
    engine::Texture2D* first = Drawing::lineTex.Get();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Width(), 1);
    // One opaque white texel, which leaves the line's colour entirely to the quad's tint.
    EXPECT_EQ(first->Pixels(), (std::vector<unsigned char>{255, 255, 255, 255}));
    Drawing::DrawLine(glm::vec2(0, 0), glm::vec2(1, 0));
    EXPECT_EQ(Drawing::lineTex.Get(), first) << "kept";
    first->Destroy();
    EXPECT_FALSE(Drawing::lineTex) << "a destroyed texture reads as nothing";
    Drawing::DrawLine(glm::vec2(0, 0), glm::vec2(1, 0));
    ASSERT_TRUE(Drawing::lineTex) << "made again";
    EXPECT_EQ(Last().texture.Get(), Drawing::lineTex.Get()) << "the new one is drawn";
}

TEST_F(DrawingTest, TheLineTextureGoesWithItsWorldAndTheNextWorldMakesItsOwn) {
    Drawing::DrawLine(glm::vec2(0, 0), glm::vec2(1, 0), Color{1, 0, 0, 1}, 2.0f);
    // This reference does not keep the texture alive: it must read as empty once the world is
    // gone, which a raw pointer could not show.
    const engine::Ref<engine::Texture2D> first = Drawing::lineTex;
    ASSERT_TRUE(first);
    world.reset();
    EXPECT_FALSE(first) << "the world owned it";
    world = std::make_unique<engine::World>();
    EXPECT_TRUE(Gui::Quads().empty()) << "a new world's GUI starts empty";
    Drawing::DrawLine(glm::vec2(0, 0), glm::vec2(1, 0), Color{1, 0, 0, 1}, 2.0f);
    ASSERT_TRUE(Drawing::lineTex);
    // Exactly one quad, so the texture compared next belongs to this draw and not to one from the
    // old world.
    ASSERT_EQ(Gui::Quads().size(), 1u);
    EXPECT_EQ(Gui::Quads()[0].texture.Get(), Drawing::lineTex.Get());
}

} // namespace
