// The editor on the shipped first level, driven by mouse and keys as its author would.

#include "editor_driver.h"

#include "platform/object/transform.h"
#include "platform/time/time.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace editortest {
namespace {

// A new fixture is built for each test, so an edit or save made in one test can't reach the next:
// both the asset folder and the editor start fresh.
class EditorOnFirstLevel : public ::testing::Test {
protected:
    ScratchAssets assets;
    // Must stay declared after assets: its initializer reads the folder's path, and members are
    // destroyed in reverse order, so the editor is gone before the folder is removed.
    Driver d{assets.Dir().string()};

    // Looks the slot up by name on each call rather than caching it, because starting and stopping
    // play builds the level again and a kept reference would point into the old one. The check is
    // an EXPECT, since gtest's ASSERT macros can't be used in a function that returns a value.
    engine::GameObject& Slot() {
        engine::GameObject* slot = d.Find("SlotPencil");
        EXPECT_NE(slot, nullptr);
        return *slot;
    }
    /// Drags the selection's move handle along its local x by `units`, snapping with Ctrl.
    void DragMoveX(engine::GameObject& go, float units) {
        const engine::Transform* t = go.GetTransform();
        const glm::vec2 o = d.OnScreen(t->Position());
        // Where the object would appear after moving one unit along its parent's x axis, so tip -
        // o is the screen length and direction of one unit. The object must have a parent.
        const glm::vec2 tip =
            d.OnScreen(t->Parent()->TransformPoint(t->LocalPosition() + glm::vec3(1, 0, 0)));
        // Grabs the handle's arrow 60 pixels out from its origin, whatever the zoom. The drag
        // below is measured in units instead: with one unit 100 pixels long on screen, 0.5 units
        // is a drag of 50 pixels.
        const glm::vec2 grab = o + glm::normalize(tip - o) * 60.0f;
        d.Drag(grab, grab + (tip - o) * units, 8, true);
    }
};

TEST_F(EditorOnFirstLevel, MapsEveryObjectOfTheLevelToItsFileEntry) {
    const editor::ObjectSource* s = d.Ed().SourceOf(Slot());
    ASSERT_NE(s, nullptr);
    // 15 is the entry's index in the model's "objects" array, the same number as in the pointer
    // "/objects/15/position" used below. An object inserted before it in the shipped file shifts
    // this and the other indices here.
    EXPECT_EQ(s->pose, (editor::EntryRef{PENCILBOX_MODEL, 15}));
    EXPECT_EQ(s->bodyId, "slot_pencil");
    // A ghost made from a part template: its pose is the model's entry, its shapes the part's.
    engine::GameObject* ghost = Slot().GetTransform()->GetChild(0)->GetChild(0)->GetGameObject();
    const editor::ObjectSource* g = d.Ed().SourceOf(*ghost);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->pose, (editor::EntryRef{PENCILBOX_MODEL, 17}));
    EXPECT_EQ(g->body.file, "templates/pencilbox/parts/pencil.json");
}

TEST_F(EditorOnFirstLevel, SelectsInTheHierarchyAndByPickingInTheSceneView) {
    d.SelectInHierarchy(Slot());
    EXPECT_EQ(d.Ed().Selected(), &Slot());
    d.Click(d.OnScreen(d.Find("Head")->GetTransform()->Position()));
    EXPECT_EQ(d.Ed().Selected(), d.Find("Head"));
    // Empty ground far from the model picks nothing.
    const glm::vec4 r = d.Ed().ViewRect();
    // ViewRect holds x, y, width and height, so this is 5 pixels inside the view's bottom left
    // corner.
    d.Click({r.x + 5, r.y + r.w - 5});
    EXPECT_EQ(d.Ed().Selected(), nullptr);
}

TEST_F(EditorOnFirstLevel, TheMoveHandleSnapsIsUndoneAndRedoneAndSavesOnlyItsValue) {
    const std::string original = assets.Read(PENCILBOX_MODEL);
    engine::GameObject& slot = Slot();
    d.SelectInHierarchy(slot);
    const glm::vec3 before = slot.GetTransform()->LocalPosition();
    // Deliberately not a whole tenth: 0.52 has to snap to 0.5, taking x from -1.7 to -1.2.
    DragMoveX(slot, 0.52f);
    const glm::vec3 moved = slot.GetTransform()->LocalPosition();
    // Snapped to a tenth; only x changed, as the handle is in the parent's axes.
    EXPECT_FLOAT_EQ(moved.x, before.x + 0.5f);
    // Compared exactly, as an axis the drag doesn't touch must keep its very value and not pass
    // through any rounding.
    EXPECT_EQ(moved.y, before.y);
    EXPECT_EQ(moved.z, before.z);
    EXPECT_EQ(d.Ed().EditedFiles(), std::vector<std::string>{PENCILBOX_MODEL});
    // The other two numbers keep the file's own spelling, 0.0 and 0, which shows that the edit
    // replaces one number and doesn't write the whole array anew.
    EXPECT_EQ(d.Ed().FileValue(PENCILBOX_MODEL, "/objects/15/position"), "[-1.2,0.0,0]");

    d.Key(engine::Key::Z, engine::KeyMods::Ctrl);
    EXPECT_EQ(slot.GetTransform()->LocalPosition(), before);
    EXPECT_TRUE(d.Ed().EditedFiles().empty()) << "undone back to the file as read";
    d.Key(engine::Key::Y, engine::KeyMods::Ctrl);
    EXPECT_EQ(slot.GetTransform()->LocalPosition(), moved);
    EXPECT_EQ(d.Ed().EditedFiles(), std::vector<std::string>{PENCILBOX_MODEL});

    d.Key(engine::Key::S, engine::KeyMods::Ctrl);
    EXPECT_TRUE(d.Ed().EditedFiles().empty()) << d.Ed().Status();
    std::string expected = original;
    const std::string was =
        R"("id": "slot_pencil", "name": "SlotPencil", "parent": "model", "position": [-1.7, 0.0, 0])";
    // Guards the replace below, which would throw if the text weren't found.
    ASSERT_NE(expected.find(was), std::string::npos);
    expected.replace(
        expected.find(was), was.size(),
        R"("id": "slot_pencil", "name": "SlotPencil", "parent": "model", "position": [-1.2, 0.0, 0])");
    // The whole file is compared, so a save that reformatted or reordered anything else would fail
    // here too.
    EXPECT_EQ(assets.Read(PENCILBOX_MODEL), expected);
    // Undone and saved again, the file is the bytes it was.
    d.Key(engine::Key::Z, engine::KeyMods::Ctrl);
    // The undo history outlives a save: undoing after it makes the file differ from the disk
    // again, and this second save writes the old value back.
    d.Key(engine::Key::S, engine::KeyMods::Ctrl);
    EXPECT_EQ(assets.Read(PENCILBOX_MODEL), original);
}

TEST_F(EditorOnFirstLevel, TheCameraOrbitsPansZoomsAndTakesTheThreeViews) {
    editor::SceneView& view = d.Ed().View();
    const glm::vec4 r = d.Ed().ViewRect();
    const glm::vec2 middle{r.x + r.z / 2, r.y + r.w / 2};
    const float yaw = view.Yaw(), height = view.Height();
    d.Drag(middle, middle + glm::vec2(50, 0), 5, false, engine::MouseButton::Right);
    // 50 pixels turn the camera by 20 degrees, 0.4 a pixel. The tolerance allows for the turn
    // being summed over several mouse moves.
    EXPECT_NEAR(view.Yaw(), yaw + 20, 1e-3);
    const glm::vec3 target = view.Target();
    d.Drag(middle, middle + glm::vec2(0, 40), 5, false, engine::MouseButton::Middle);
    EXPECT_GT(glm::length(view.Target() - target), 0.01f);
    // Wheel up zooms in, which shows as a smaller visible height.
    d.Frames(1, {engine::InputEvent::Wheel({0, 2}, middle)});
    EXPECT_LT(view.Height(), height);
    d.Key(engine::Key::Num7);
    EXPECT_GT(view.Pitch(), 89);
    d.Key(engine::Key::Num1);
    EXPECT_EQ(view.Pitch(), 0);
    EXPECT_EQ(view.Yaw(), 0);
}

} // namespace
} // namespace editortest

namespace editortest {
namespace {

TEST_F(EditorOnFirstLevel, PlaysTheEditedLevelAndStopsBackToTheEdits) {
    d.SelectInHierarchy(Slot());
    DragMoveX(Slot(), 0.5f);
    const glm::vec3 moved = Slot().GetTransform()->LocalPosition();
    d.Key(engine::Key::P, engine::KeyMods::Ctrl);
    EXPECT_EQ(d.Ed().GetMode(), editor::Editor::Mode::Play);
    // Read after play has started, so the frames that the key press itself ran are not counted
    // among the 20.
    const long long startFrame = engine::Time::FrameCount();
    d.Frames(20);
    EXPECT_EQ(engine::Time::FrameCount(), startFrame + 20) << "the game steps while it plays";
    // The level was built again for play from the edited file, and so it is after Stop.
    EXPECT_EQ(Slot().GetTransform()->LocalPosition(), moved);
    d.Key(engine::Key::P, engine::KeyMods::Ctrl);
    EXPECT_EQ(d.Ed().GetMode(), editor::Editor::Mode::Edit);
    EXPECT_EQ(Slot().GetTransform()->LocalPosition(), moved);
    EXPECT_EQ(d.Ed().EditedFiles(), std::vector<std::string>{PENCILBOX_MODEL});
    // Undo still reaches the edit made before the play.
    d.Key(engine::Key::Z, engine::KeyMods::Ctrl);
    // The undo history outlives both rebuilds of the level, and it acts on the newly built slot,
    // bringing x from -1.2 back to -1.7.
    EXPECT_FLOAT_EQ(Slot().GetTransform()->LocalPosition().x, moved.x - 0.5f);
}

} // namespace
} // namespace editortest

namespace editortest {
namespace {

// Replaces the first occurrence of a text in a file directly on disk, behind the editor's back. If
// the text is absent, the ASSERT leaves this function with the file untouched, but the calling
// test goes on.
void Rewrite(const std::filesystem::path& file, const std::string& from, const std::string& to) {
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), from.size(), to);
    // The temporary stream is closed at the end of the statement, so the full text is on disk
    // before the next frame runs.
    std::ofstream(file, std::ios::binary) << text;
}

TEST(EditorLiveReload, AFileChangedOnDiskIsLoadedAgainOrItsLineShownWithTheLastGoodStateKept) {
    ScratchAssets assets;
    // Declared before the driver because the callback holds it by reference and must not outlive
    // it.
    std::vector<std::pair<std::string, std::string>> events;
    Driver d(assets.Dir().string(), [&](editor::Editor::Settings& s) {
        s.onReload = [&](const std::string& file, const std::string& error) {
            events.emplace_back(file, error);
        };
    });
    const std::filesystem::path model = assets.Dir() / PENCILBOX_MODEL;
    d.SelectInHierarchy(*d.Find("SlotPencil"));

    // The slot's name is part of the searched text so that another object at the same position
    // can't be changed by mistake.
    Rewrite(model, R"("name": "SlotPencil", "parent": "model", "position": [-1.7, 0.0, 0])",
            R"("name": "SlotPencil", "parent": "model", "position": [-1.9, 0.0, 0])");
    d.Frames(61); // within a second
    ASSERT_EQ(events.size(), 1u);
    // An empty error text reports a reload that succeeded.
    EXPECT_EQ(events[0], (std::pair<std::string, std::string>{PENCILBOX_MODEL, ""}));
    // Found again by name, since the reload has replaced the level's objects.
    EXPECT_FLOAT_EQ(d.Find("SlotPencil")->GetTransform()->LocalPosition().x, -1.9f);
    EXPECT_EQ(d.Ed().Selected(), d.Find("SlotPencil")) << "the selection is kept through the rebuild";

    // Broken, it keeps the last good level and says why.
    Rewrite(model, R"("position": [-1.9, 0.0, 0])", R"("position": [-1.9, 0.0])");
    // The file is still well-formed JSON. What gets it refused is a position of two numbers where
    // three are needed.
    d.Frames(61);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].first, PENCILBOX_MODEL);
    EXPECT_NE(events[1].second.find(PENCILBOX_MODEL), std::string::npos) << events[1].second;
    EXPECT_TRUE(d.Ed().StatusIsError());
    EXPECT_EQ(d.Ed().Status(), events[1].second);
    // The state kept is that of the last successful reload, -1.9, and not the shipped -1.7.
    EXPECT_FLOAT_EQ(d.Find("SlotPencil")->GetTransform()->LocalPosition().x, -1.9f);
}

} // namespace
} // namespace editortest

namespace editortest {
namespace {

TEST_F(EditorOnFirstLevel, ANumberTypedOutOfItsFieldsRangeIsHeldToTheRange) {
    engine::GameObject* gc = d.Find("GameController");
    ASSERT_NE(gc, nullptr);
    d.SelectInHierarchy(*gc);
    const engine::Component* feedback = nullptr;
    for (const auto& c : gc->Components())
        if (c->GetType().name == "DropFeedback") feedback = c.get();
    ASSERT_NE(feedback, nullptr);
    const engine::FieldInfo* punch = feedback->GetType().FindField("punchScale");
    ASSERT_TRUE(punch && punch->hasRange);
    // Gives the inspector a frame to lay out the new selection, as typing into a field finds it by
    // the label last laid out.
    d.Frames(1);
    // 5 is past the field's 1 to 2.
    ASSERT_NO_FATAL_FAILURE(d.TypeInto("DropFeedback.punchScale", "5"));
    // Read through the component found earlier, so the edit has to reach the live object and not
    // just the file's text.
    EXPECT_EQ(engine::GetNumber(*punch->type, punch->Address(*feedback)), punch->range.max);
    const editor::ObjectSource* s = d.Ed().SourceOf(*gc);
    ASSERT_NE(s, nullptr);
    // The file addresses components by position, so the live component is turned into its index
    // first. The body entry is used rather than the pose, because for an object made from a part
    // template the two lie in different files.
    const auto index = editor::Inspector::ComponentIndex(*gc, *feedback);
    ASSERT_TRUE(index);
    EXPECT_EQ(d.Ed().FileValue(s->body.file, editor::Inspector::FieldPointer(s->body, *index, "punchScale")),
              "2");
}

} // namespace
} // namespace editortest

namespace editortest {
namespace {

TEST_F(EditorOnFirstLevel, TheRotateAndScaleHandlesSnapAndAreSavedAsTheirKeys) {
    engine::GameObject& slot = Slot();
    d.SelectInHierarchy(slot);
    engine::Transform* t = slot.GetTransform();

    d.Key(engine::Key::R);
    EXPECT_EQ(d.Ed().CurrentTool(), editor::Tool::Scale);
    const glm::vec2 o = d.OnScreen(t->Position());
    // The scale handle follows the slot's own axes, hence the rotation here, where the move handle
    // uses the parent's axes.
    const glm::vec2 x = glm::normalize(d.OnScreen(t->Position() + t->Rotation() * glm::vec3(1, 0, 0)) - o);
    // 31 of 90 pixels is a factor of about 1.34, which Ctrl snaps to 1.3.
    d.Drag(o + x * 80.0f, o + x * 80.0f + x * 31.0f, 6, true); // a third of the handle's 90 pixels more
    EXPECT_FLOAT_EQ(t->LocalScale().x, 1.3f);
    EXPECT_EQ(t->LocalScale().y, 1.0f);
    EXPECT_EQ(d.Ed().FileValue(PENCILBOX_MODEL, "/objects/15/scale"), "[1.3,1,1]");

    d.Key(engine::Key::E);
    EXPECT_EQ(d.Ed().CurrentTool(), editor::Tool::Rotate);
    // A point of the ring about the slot's own up, and the ring's way there: 0.5 degrees a pixel.
    const glm::vec3 up = t->Rotation() * glm::vec3(0, 1, 0);
    // Any vector at right angles to up will do as a start on the ring. The second axis is taken
    // when up is close to world y, where the cross product would shrink to nothing: for up (0,1,0)
    // it gives u = (0,0,-1).
    const glm::vec3 u =
        glm::normalize(glm::cross(up, std::abs(up.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0)));
    const glm::vec3 v = glm::cross(up, u);
    // The ring is 0.8 of the handle's 90 pixels, so 72 pixels, turned into world units by the
    // view's height per pixel. With a view 10 units high on 500 pixels that is 1.44.
    const float radius = 90 * 0.8f * d.Ed().View().Height() / d.Ed().View().Size().y;
    const glm::vec2 on = d.OnScreen(t->Position() + u * radius);
    // A tiny step along the tangent v, projected to the screen, gives the direction in which to
    // pull the mouse.
    const glm::vec2 along = glm::normalize(d.OnScreen(t->Position() + (u + v * 0.01f) * radius) - on);
    const glm::quat before = t->LocalRotation();
    d.Drag(on, on + along * 64.0f, 6, true); // 32 degrees, snapped to 30
    // The angle of the turn relative to the start, so the check holds whatever rotation the slot
    // began with.
    EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(before) * t->LocalRotation())), 30, 1e-3);
    ASSERT_TRUE(d.Ed().FileValue(PENCILBOX_MODEL, "/objects/15/rotation"));
    // Two undos for two drags: the several mouse moves of one drag make a single step.
    d.Key(engine::Key::Z, engine::KeyMods::Ctrl);
    d.Key(engine::Key::Z, engine::KeyMods::Ctrl);
    EXPECT_TRUE(d.Ed().EditedFiles().empty());
}

} // namespace
} // namespace editortest

namespace editortest {
namespace {

TEST_F(EditorOnFirstLevel, AnEditTheLoaderRefusesIsShownAndNotSaved) {
    const std::string original = assets.Read(PENCILBOX_MODEL);
    engine::GameObject* head = d.Find("Head");
    ASSERT_NE(head, nullptr);
    d.SelectInHierarchy(*head);
    d.Frames(1);
    // A shape of no width: the loader's check of the renderer refuses it.
    ASSERT_NO_FATAL_FAILURE(d.TypeInto("MeshRenderer.size", "0"));
    ASSERT_EQ(d.Ed().Problems().count(PENCILBOX_MODEL), 1u);
    // Copied, because the refused save below changes the status and the undo empties the problems.
    const std::string line = d.Ed().Problems().at(PENCILBOX_MODEL);
    EXPECT_NE(line.find("every extent must be more than 0"), std::string::npos) << line;
    EXPECT_TRUE(d.Ed().StatusIsError());
    EXPECT_EQ(d.Ed().Status(), line);

    d.Key(engine::Key::S, engine::KeyMods::Ctrl);
    EXPECT_EQ(assets.Read(PENCILBOX_MODEL), original) << "nothing is saved while a file would not load";
    EXPECT_EQ(d.Ed().Status(), "not saved: " + line);
    // Undone, the file loads again.
    d.Key(engine::Key::Z, engine::KeyMods::Ctrl);
    EXPECT_TRUE(d.Ed().Problems().empty());
    EXPECT_TRUE(d.Ed().EditedFiles().empty());
}

} // namespace
} // namespace editortest

namespace editortest {
namespace {

TEST_F(EditorOnFirstLevel, QuittingWithUnsavedEditsAsksFirst) {
    d.SelectInHierarchy(Slot());
    DragMoveX(Slot(), 0.5f);
    d.Ed().RequestQuit();
    // The question's buttons must have been laid out before ClickItem can find them.
    d.Frames(2);
    EXPECT_FALSE(d.Ed().QuitAsked());
    d.ClickItem("Cancel");
    EXPECT_FALSE(d.Ed().QuitAsked());
    EXPECT_EQ(d.Ed().EditedFiles(), std::vector<std::string>{PENCILBOX_MODEL});
    // A cancelled quit leaves nothing pending, so it is requested anew and asks again.
    d.Ed().RequestQuit();
    d.Frames(2);
    d.ClickItem("Save and quit");
    EXPECT_TRUE(d.Ed().QuitAsked());
    EXPECT_TRUE(d.Ed().EditedFiles().empty());
    EXPECT_NE(assets.Read(PENCILBOX_MODEL).find("\"position\": [-1.2, 0.0, 0]"), std::string::npos);
}

} // namespace
} // namespace editortest

namespace editortest {
namespace {

TEST_F(EditorOnFirstLevel, AReferenceIsWrittenAsTheFileNamesItsTargetAndUndone) {
    engine::GameObject& slot = Slot();
    d.SelectInHierarchy(slot);
    engine::Component* info = nullptr;
    for (const auto& c : slot.Components())
        if (c->GetType().name == "ItemObjectInfo") info = c.get();
    ASSERT_NE(info, nullptr);
    const engine::FieldInfo* field = info->GetType().FindField("meshRenderer");
    ASSERT_NE(field, nullptr);
    engine::Object* before = engine::GetRef(*field->type, field->Address(*info));
    ASSERT_NE(before, nullptr);
    // The 1 is the component's index in the slot's entry, so reordering the components in the
    // shipped file breaks this pointer.
    const std::string pointer = "/objects/15/components/1/meshRenderer";
    EXPECT_EQ(d.Ed().FileValue(PENCILBOX_MODEL, pointer), R"({"ref":"marker_pencil"})");

    // Another slot's marker, picked from the list: named by its id in the same file.
    d.Frames(1);
    // The first click opens the field's list and the second picks from it; the entries exist to be
    // clicked only while the list is open.
    d.ClickItem("combo:meshRenderer");
    d.ClickItem("pick:marker_lid");
    engine::Object* after = engine::GetRef(*field->type, field->Address(*info));
    ASSERT_NE(after, nullptr);
    ASSERT_NE(after, before);
    auto* target = engine::As<engine::Component>(after);
    // A reference may hold a component or a game object. A component is traced to its owner first,
    // as SourceOf takes game objects.
    const editor::ObjectSource* s =
        d.Ed().SourceOf(target ? *target->GetGameObject() : *engine::As<engine::GameObject>(after));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->bodyId, "marker_lid");
    EXPECT_EQ(d.Ed().FileValue(PENCILBOX_MODEL, pointer), R"({"ref":"marker_lid"})");

    d.Key(engine::Key::Z, engine::KeyMods::Ctrl);
    // The very same object is expected, so the undo must set the reference back in place and not
    // rebuild the level.
    EXPECT_EQ(engine::GetRef(*field->type, field->Address(*info)), before);
    EXPECT_TRUE(d.Ed().EditedFiles().empty());
}

} // namespace
} // namespace editortest
