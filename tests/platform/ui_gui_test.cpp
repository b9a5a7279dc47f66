// The immediate-mode GUI's state: held by each world, pushes popped within the frame.
#include "platform/ui/gui.h"
#include "testkit/engine/headless.h"

#include <glm/gtc/matrix_transform.hpp>

#include <functional>
#include <string>

using namespace engine;

namespace {

// Adds nothing to the headless base. The name groups the tests, and the world and the log they use
// come from that base.
class GuiTest : public testkit::Headless {};

TEST_F(GuiTest, PopsPutBackWhatTheirPushesSaved) {
    Gui::BeginFrame();
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(3, 4, 0));
    const Color tint{0.5f, 0.5f, 0.5f, 1}, content{0, 1, 0, 1};
    Gui::SetMatrix(moved);
    Gui::SetColor(tint);
    Gui::SetContentColor(content);
    // The two stacks are separate. This saves the matrix alone, and PushColor saves the main and
    // the content colour together, which is why one PopColor brings back both.
    Gui::PushMatrix();
    Gui::PushColor();
    Gui::ScaleAroundPivot({2, 2}, {0, 0});
    Gui::PushMatrix();
    Gui::RotateAroundPivot(90, {0, 0});
    Gui::SetColor({1, 0, 0, 1});
    Gui::SetContentColor({0, 0, 1, 1});
    EXPECT_EQ(GuiContext::Of(*world).MatrixDepth(), 2u);
    Gui::PopMatrix();
    // The scale is applied after the existing matrix, so the translation is scaled too: (3, 4)
    // becomes (6, 8). Multiplying the other way round would leave it at (3, 4).
    EXPECT_EQ(Gui::Matrix(), glm::scale(glm::mat4(1.0f), glm::vec3(2, 2, 1)) * moved) << "the inner push";
    Gui::PopMatrix();
    Gui::PopColor();
    EXPECT_EQ(Gui::Matrix(), moved);
    EXPECT_EQ(Gui::GetColor(), tint);
    EXPECT_EQ(Gui::ContentColor(), content);
    Frames(1); // nothing left pushed: nothing to report
}

TEST_F(GuiTest, APushLeftAtTheEndOfTheFrameIsReportedAndUndone) {
    struct Row {
        const char* what;
        std::function<void()> draw;
        const char* error; // nullptr: none
    };
    const Color red{1, 0, 0, 1};
    const Row rows[] = {
        {"balanced",
         [&] {
             Gui::PushMatrix();
             Gui::PushColor();
             Gui::PopColor();
             Gui::PopMatrix();
         },
         nullptr},
        // A BeginFrame in the frame (the debug view turned off) starts the GUI afresh.
        {"reset by a new GUI frame",
         [&] {
             // The fresh start throws the pending push away, so the end of the frame has nothing
             // to report.
             Gui::PushMatrix();
             Gui::BeginFrame();
         },
         nullptr},
        {"a matrix left pushed",
         [&] {
             Gui::PushMatrix();
             Gui::ScaleAroundPivot({3, 3}, {1, 1});
         },
         "gui: 1 matrix push not popped by the end of the frame; undone"},
        {"both left, twice over",
         [&] {
             Gui::PushMatrix();
             Gui::RotateAroundPivot(45, {1, 1});
             Gui::PushMatrix();
             Gui::PushColor();
             // The second colour push saves this red. The state checked after the frame is
             // therefore right only if the undo goes back to the first push and not just to the
             // last.
             Gui::SetColor(red);
             Gui::PushColor();
             Gui::SetContentColor(red);
         },
         "gui: 2 matrix pushes and 2 colour pushes not popped by the end of the frame; undone"},
        {"a matrix pop without a push", [&] { Gui::PopMatrix(); }, "gui: a matrix pop with no push; ignored"},
        {"a colour pop without a push", [&] { Gui::PopColor(); }, "gui: a colour pop with no push; ignored"},
    };
    for (const Row& r : rows) {
        // Sets the identity matrix and default colours, the state that each row must be back in
        // once its frame has ended.
        Gui::BeginFrame();
        r.draw();
        Frames(1);
        // Two matrix and two colour pushes still make one message, so the count is 1 for any row
        // with an error, however many pushes were left.
        EXPECT_EQ(log.Count(LogLevel::Error, "gui: "), r.error ? 1 : 0) << r.what;
        if (r.error) {
            EXPECT_TRUE(log.Has(r.error)) << r.what << ":\n" << log.All();
        }
        // Undone to what the first push found: the state BeginFrame set.
        EXPECT_EQ(Gui::Matrix(), glm::mat4(1.0f)) << r.what;
        EXPECT_EQ(Gui::GetColor(), Color{}) << r.what;
        EXPECT_EQ(Gui::ContentColor(), Color{}) << r.what;
        EXPECT_EQ(GuiContext::Of(*world).MatrixDepth() + GuiContext::Of(*world).ColorDepth(), 0u) << r.what;
        // The log is not cleared before this second frame, so an error reported again would raise
        // the count to 2.
        Frames(1);
        EXPECT_EQ(log.Count(LogLevel::Error, "gui: "), r.error ? 1 : 0) << r.what << ": reported once";
        // Each row counts from an empty log. Without this, an earlier row's error would be counted
        // again.
        log.Clear();
    }
}

// Leaves a colour, a matrix, an open push, a quad and a label behind in one world, then checks
// that the next world starts with none of them.
TEST_F(GuiTest, EachWorldHasItsOwnState) {
    auto texture = Texture2D::Create(1, 1);
    Gui::SetColor({1, 0, 0, 1});
    Gui::ScaleAroundPivot({2, 2}, {0, 0});
    Gui::PushMatrix();
    Gui::DrawTexture({0, 0, 1, 1}, texture.get());
    Gui::Label({0, 0}, "first world");
    // Reset first so the old world is gone before the new one is built. A plain assignment would
    // construct the new world while the old one was still alive.
    world.reset(); // a push the world took with it is no one's to pop
    world = std::make_unique<World>();
    EXPECT_TRUE(Gui::Quads().empty());
    EXPECT_TRUE(Gui::Labels().empty());
    EXPECT_EQ(Gui::Matrix(), glm::mat4(1.0f));
    EXPECT_EQ(Gui::GetColor(), Color{});
    EXPECT_EQ(GuiContext::Of(*world).MatrixDepth(), 0u);
    Frames(1);
}

} // namespace
