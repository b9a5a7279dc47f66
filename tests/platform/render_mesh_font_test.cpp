/*
 * Checks the path a label takes from bytes to triangles: UTF-8 is decoded to code points, a loaded
 * font measures a line and lays it out into a mesh, and characters the font lacks are drawn as a
 * question mark. The Labels tests share one font loaded before the first of them and judge a
 * layout by its vertices; the Fonts tests load their own, among them damaged files that must be
 * refused with an error.
 */
#include "platform/render/font.h"
#include "testkit/engine/headless.h"

#include <cstdio>
#include <fstream>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <iterator>

namespace {

TEST(Utf8, DecodesWhatLabelsHoldAndMarksBrokenBytes) {
    EXPECT_EQ(engine::DecodeUtf8("Level 3"), U"Level 3");
    // Lead and continuation bytes give up their marker bits: E2 98 85 leaves 2, 18 and 05 hex,
    // which join to U+2605, and C3 A9 joins to U+00E9.
    EXPECT_EQ(engine::DecodeUtf8("\xE2\x98\x85 \xC3\xA9"), U"\u2605 \u00E9");
    // The literal is split because b is a hex digit: unsplit, the compiler would read \xFFb as one
    // escape.
    EXPECT_EQ(engine::DecodeUtf8("a\xFF"
                                 "b"),
              U"a\uFFFDb");
    // E2 announces three bytes and two are there; each stranded byte gets its own marker, hence
    // two.
    EXPECT_EQ(engine::DecodeUtf8("\xE2\x98"), U"\uFFFD\uFFFD") << "cut short";
    // Only the lead byte is replaced; the bracket after it is decoded as itself, so one bad byte
    // does not swallow good text.
    EXPECT_EQ(engine::DecodeUtf8("\xC3(x"), U"\uFFFD(x") << "a continuation byte missing";
}

class Labels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(font.Load(std::string(SNAPFIT_SYSTEM_FONTS) + "/DejaVuSans.ttf", 64, error)) << error;
    }
    struct Box {
        // Starts inside out so that the first vertex sets all four edges; a mesh without vertices
        // would stay that way.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    };
    static Box Bounds(const engine::UiMesh& m) {
        Box b;
        for (const auto& v : m.vertices) {
            b.x0 = std::min(b.x0, v.position.x);
            b.x1 = std::max(b.x1, v.position.x);
            b.y0 = std::min(b.y0, v.position.y);
            b.y1 = std::max(b.y1, v.position.y);
        }
        return b;
    }
    static inline engine::Font font;
    // Centred on the origin with y upwards: x runs from -200 to 200 and y from -50 to 50.
    const engine::Rect rect{-200, -50, 400, 100};
};

TEST_F(Labels, SitInTheirRectangleAsTheAnchorSays) {
    using A = engine::TextAnchor;
    struct Row {
        A anchor;
        float expectX; // where the line's middle is
        float expectY; // where the line box's middle is
    };
    const float w = font.LineWidth("Level", 40);
    ASSERT_GT(w, 60);
    // A line of size 40 is 40 high, so at the top its middle is 50 - 20 = 30 and at the bottom
    // -30; at the left its middle is half its width in from -200.
    const Row rows[] = {
        {A::UpperLeft, -200 + w / 2, 30},
        {A::MiddleCenter, 0, 0},
        {A::LowerRight, 200 - w / 2, -30},
        {A::UpperCenter, 0, 30},
    };
    for (const Row& row : rows) {
        engine::UiMesh m;
        font.Layout("Level", 40, row.anchor, rect, {}, m);
        ASSERT_EQ(m.TriangleCount(), 10) << "two triangles a letter";
        const Box b = Bounds(m);
        // Ink sits within the advance; capitals fill most of the line box above the descent.
        EXPECT_NEAR((b.x0 + b.x1) / 2, row.expectX, 4) << static_cast<int>(row.anchor);
        // Letters without descenders sit above the middle of the line box, hence the 5; an upper
        // line may centre its ink from 27 to 43.
        EXPECT_NEAR((b.y0 + b.y1) / 2, row.expectY + 5, 8) << static_cast<int>(row.anchor);
        EXPECT_LT(b.y1 - b.y0, 40.0f);
    }
}

TEST_F(Labels, LinesStackAtTheLineHeightAndUnknownCharactersShowAsQuestionMarks) {
    engine::UiMesh one, two;
    font.Layout("Go", 30, engine::TextAnchor::UpperLeft, rect, {}, one);
    font.Layout("Go\nGo", 30, engine::TextAnchor::UpperLeft, rect, {}, two);
    // Stops the test here on a mismatch, as the loop indexes the second line's vertices right
    // after the first's. It also shows that the newline adds no vertices.
    ASSERT_EQ(two.VertexCount(), 2 * one.VertexCount());
    for (int i = 0; i < one.VertexCount(); ++i) {
        EXPECT_FLOAT_EQ(two.vertices[static_cast<size_t>(i + one.VertexCount())].position.y,
                        one.vertices[static_cast<size_t>(i)].position.y - 30);
    }
    engine::UiMesh unknown, question;
    font.Layout("\u4e2d", 30, engine::TextAnchor::UpperLeft, rect, {}, unknown);
    font.Layout("?", 30, engine::TextAnchor::UpperLeft, rect, {}, question);
    ASSERT_EQ(unknown.VertexCount(), 4);
    // Equal texture coordinates mean the same glyph picture is drawn.
    EXPECT_EQ(unknown.vertices[0].uv, question.vertices[0].uv);
    // Spaces take room but draw nothing.
    EXPECT_GT(font.LineWidth("a b", 30), font.LineWidth("ab", 30));
    engine::UiMesh spaced;
    font.Layout("a b", 30, engine::TextAnchor::UpperLeft, rect, {}, spaced);
    EXPECT_EQ(spaced.TriangleCount(), 4);
}

// A font cut down too far (as the browser's once dropped the stars): what it lacks is known,
// and drawn as '?' rather than as nothing, so a label never loses a character unseen. The
// fixture is DejaVu Sans cut down to ASCII (pyftsubset --unicodes=U+0020-007E --no-hinting).
TEST(Fonts, ACharacterTheFileLacksIsKnownAndDrawnAsAQuestionMark) {
    engine::Font full, cut;
    std::string error;
    ASSERT_TRUE(full.Load(std::string(SNAPFIT_SYSTEM_FONTS) + "/DejaVuSans-Bold.ttf", 64, error)) << error;
    ASSERT_TRUE(cut.Load(testkit::SourceDir() + "/tests/platform/data/ascii-only.ttf", 64, error)) << error;
    // Lacking reports only on the characters labels draw, so it is empty here although the font
    // does not hold U+4E2D.
    EXPECT_EQ(engine::CodePoints(full.Lacking()), "");
    EXPECT_TRUE(full.Holds(U'\u2605'));
    EXPECT_FALSE(full.Holds(U'\u4e2d')) << "not one of the characters labels draw";

    EXPECT_EQ(engine::CodePoints(cut.Lacking()), "U+2605 U+2606") << "the stars";
    // Eight code points are spelled out and the rest counted: ten digits leave 2 more.
    EXPECT_EQ(engine::CodePoints(U"0123456789"), "U+0030 U+0031 U+0032 U+0033 U+0034 U+0035 U+0036 "
                                                 "U+0037 and 2 more");
    EXPECT_TRUE(cut.Holds(U'A'));
    EXPECT_FALSE(cut.Holds(U'\u2605'));
    const engine::Rect rect{0, 0, 400, 100};
    engine::UiMesh star, question;
    cut.Layout("\u2605", 30, engine::TextAnchor::UpperLeft, rect, {}, star);
    cut.Layout("?", 30, engine::TextAnchor::UpperLeft, rect, {}, question);
    ASSERT_EQ(star.VertexCount(), 4);
    EXPECT_EQ(star.vertices[0].uv, question.vertices[0].uv);
    // Measuring must swap in the question mark as layout does, or an anchored label would be
    // placed by the wrong width.
    EXPECT_FLOAT_EQ(cut.LineWidth("\u2605", 30), cut.LineWidth("?", 30));
}

TEST(Fonts, ABrokenFontFileIsNamedAndLeavesTheFontUnloaded) {
    const std::string path = ::testing::TempDir() + "snapfit-not-a-font.ttf";
    std::ifstream real(std::string(SNAPFIT_SYSTEM_FONTS) + "/DejaVuSans.ttf", std::ios::binary);
    const std::string font((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    // An unreadable font would give an empty string, and the write to byte 20 below would be out
    // of range.
    ASSERT_GT(font.size(), 1000u);
    std::string pointsOutside = font.substr(0, 64);
    // A 12-byte header comes first, then table records whose offset field starts at byte 8. It is
    // big-endian, so 7F in its top byte points about two billion bytes in.
    pointsOutside[12 + 8] = '\x7f'; // the first table's offset, far past the end
    for (const std::string& bytes :
         {std::string("not a font"), font.substr(0, 12), font.substr(0, 300), pointsOutside}) {
        // The unnamed stream closes at the end of this statement, so the bytes are on disk before
        // Load opens the file; opening also truncates what the previous case wrote.
        std::ofstream(path, std::ios::binary) << bytes;
        engine::Font broken;
        std::string error;
        EXPECT_FALSE(broken.Load(path, 64, error)) << bytes.size() << " bytes";
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_FALSE(broken.Loaded());
        // A font that failed to load can still be asked for a width and answers 0.
        EXPECT_EQ(broken.LineWidth("x", 30), 0);
    }
    std::remove(path.c_str());
}

} // namespace
