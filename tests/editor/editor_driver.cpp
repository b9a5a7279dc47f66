/*
 * Runs the editor inside a test by feeding it made-up mouse and keyboard input one frame at a
 * time. Every gesture ends in Frames, which hands the events to the editor, logs them in fed_ and
 * advances frame_. The helpers that take a label or an object first ask the editor where it is
 * drawn, then click or drag there. Assets, preferences and screen size are process-wide, so the
 * constructor sets them before opening the editor.
 */
#include "editor_driver.h"

#include "game/flow/game_manager.h"
#include "platform/object/transform.h"

#include <fstream>
#include <sstream>

namespace editortest {

// A file that cannot be opened reads as an empty string.
std::string ScratchAssets::Read(const std::string& file) const {
    std::ifstream in(dir_ / file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Driver::Driver(const std::string& assets, const std::function<void(editor::Editor::Settings&)>& setup) {
    engine::AssetStore::Get().Clear();
    engine::AssetStore::Get().SetRoot(assets);
    std::string error;
    EXPECT_TRUE(engine::PlayerPrefs::Open("", error)) << error;
    engine::Screen::Set(WIDTH, HEIGHT, 96);
    editor::Editor::Settings settings;
    settings.width = WIDTH;
    settings.height = HEIGHT;
    // The program's fonts, so the widgets lay out as in the program that replays the session.
    settings.fontFolders = {(std::filesystem::path(assets) / "fonts").string()};
#ifdef SNAPFIT_SYSTEM_FONTS
    settings.fontFolders.emplace_back(SNAPFIT_SYSTEM_FONTS);
#endif
    // As the program does: the level to open is the game manager's.
    settings.afterLoad = [](engine::World&, std::optional<int> level) {
        // Without a requested level, a game manager or a profile, the scene keeps its own level.
        if (level && GameManager::Instance() && GameManager::Instance()->PlayerProfile)
            GameManager::Instance()->PlayerProfile->GameLevel = *level;
    };
    // Runs after the defaults are filled in and before Open, so a test can replace any of them.
    if (setup) setup(settings);
    EXPECT_TRUE(editor_.Open(settings, error)) << error;
    Frames(2); // the layout settles: the view's size is known from the first frame
}

Driver::~Driver() {
    engine::PlayerPrefs::Close();
    engine::AssetStore::Get().Clear();
}

engine::InputEvent Driver::Flip(engine::InputEvent e) const {
    e.position.y = static_cast<float>(HEIGHT) - e.position.y;
    return e;
}

// All events go into the first of the n frames; the others run without input, giving the editor
// time to react.
void Driver::Frames(int n, std::vector<engine::InputEvent> events) {
    for (int i = 0; i < n; ++i) {
        std::vector<engine::InputEvent> frame;
        if (i == 0)
            for (const engine::InputEvent& e : events) {
                // Key and text events have no position to flip.
                frame.push_back(
                    e.kind == engine::InputKind::Key || e.kind == engine::InputKind::Text ? e : Flip(e));
                // Logged as the editor receives it, already flipped, under the frame's number
                // before it advances.
                fed_.emplace_back(frame_, frame.back());
            }
        editor_.Frame(frame);
        ++frame_;
    }
}

void Driver::MoveTo(glm::vec2 at) { Frames(1, {engine::InputEvent::MouseMove(at)}); }

void Driver::Click(glm::vec2 at) {
    MoveTo(at);
    Frames(1, {engine::InputEvent::ButtonDown(engine::MouseButton::Left, at)});
    Frames(2, {engine::InputEvent::ButtonUp(engine::MouseButton::Left, at)});
}

// The last move lands exactly on `to`: 4 steps over 100 pixels stop at 25, 50, 75 and 100. Ctrl
// goes down before the button and up after it, so it is held throughout.
void Driver::Drag(glm::vec2 from, glm::vec2 to, int steps, bool ctrl, engine::MouseButton button) {
    if (ctrl) Frames(1, {engine::InputEvent::KeyDown(engine::Key::Ctrl, engine::KeyMods::Ctrl)});
    MoveTo(from);
    Frames(1, {engine::InputEvent::ButtonDown(button, from)});
    for (int i = 1; i <= steps; ++i)
        MoveTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
    Frames(2, {engine::InputEvent::ButtonUp(button, to)});
    if (ctrl) Frames(1, {engine::InputEvent::KeyUp(engine::Key::Ctrl, engine::KeyMods::None)});
}

// Only Ctrl gets key events of its own, wrapped around the key's; other modifiers travel just in
// `mods`.
void Driver::Key(engine::Key key, engine::KeyMods mods) {
    std::vector<engine::InputEvent> down, up;
    if (engine::HasMods(mods, engine::KeyMods::Ctrl))
        down.push_back(engine::InputEvent::KeyDown(engine::Key::Ctrl, engine::KeyMods::Ctrl));
    down.push_back(engine::InputEvent::KeyDown(key, mods));
    up.push_back(engine::InputEvent::KeyUp(key, mods));
    if (engine::HasMods(mods, engine::KeyMods::Ctrl))
        up.push_back(engine::InputEvent::KeyUp(engine::Key::Ctrl, engine::KeyMods::None));
    Frames(1, down);
    Frames(2, up);
}

void Driver::Type(const std::string& text) { Frames(2, {engine::InputEvent::Typed(text)}); }

void Driver::ClickItem(const std::string& label) {
    const auto rect = editor_.ItemRect(label);
    ASSERT_TRUE(rect) << "the editor shows no \"" << label << "\"";
    // The rectangle is x, y, width, height: (100, 40, 60, 20) is clicked at (130, 50).
    Click({rect->x + rect->z / 2, rect->y + rect->w / 2});
}

void Driver::TypeInto(const std::string& label, const std::string& text) {
    const auto rect = editor_.ItemRect(label);
    ASSERT_TRUE(rect) << "the editor shows no \"" << label << "\"";
    const glm::vec2 at{rect->x + 20, rect->y + rect->w / 2};
    MoveTo(at);
    Frames(1, {engine::InputEvent::KeyDown(engine::Key::Ctrl, engine::KeyMods::Ctrl),
               engine::InputEvent::ButtonDown(engine::MouseButton::Left, at)});
    Frames(1, {engine::InputEvent::ButtonUp(engine::MouseButton::Left, at),
               engine::InputEvent::KeyUp(engine::Key::Ctrl, engine::KeyMods::None)});
    // Selects the old content so that the typed text replaces it.
    Key(engine::Key::A, engine::KeyMods::Ctrl);
    Type(text);
    Key(engine::Key::Enter);
}

void Driver::MoveByHandle(engine::GameObject& go, int axis, float units) {
    SelectInHierarchy(go);
    // A failed assertion in SelectInHierarchy returns only from there, so the selection is checked
    // again before dragging.
    ASSERT_EQ(editor_.Selected(), &go);
    const engine::Transform* t = go.GetTransform();
    glm::vec3 step{0.0f};
    step[axis] = 1;
    const glm::vec2 o = OnScreen(t->Position());
    // One unit along the axis in the parent's space, projected: tip - o is the pixels per unit. If
    // that is 40 pixels, 2.5 units drag 100.
    const glm::vec2 tip =
        OnScreen(t->Parent() ? t->Parent()->TransformPoint(t->LocalPosition() + step) : t->Position() + step);
    // Grabs 60 pixels along the axis whatever the zoom; the axis must have some length on screen
    // to give a direction.
    const glm::vec2 grab = o + glm::normalize(tip - o) * 60.0f;
    Drag(grab, grab + (tip - o) * units, 8, true);
}

// With duplicate names the first active object wins; null if there is none.
engine::GameObject* Driver::Find(const std::string& name) const {
    for (engine::GameObject* go : editor_.SceneObjects())
        if (go->GetName() == name && go->ActiveInHierarchy()) return go;
    return nullptr;
}

void Driver::SelectInHierarchy(engine::GameObject& object) {
    std::vector<engine::GameObject*> path;
    for (engine::Transform* t = object.GetTransform()->Parent(); t; t = t->Parent())
        path.insert(path.begin(), t->GetGameObject());
    for (engine::GameObject* ancestor : path) {
        // Looked up afresh for each ancestor, since opening the one above changes which rows show.
        const auto row = editor_.HierarchyRow(*ancestor);
        ASSERT_TRUE(row) << ancestor->GetName() << " has no row in the hierarchy";
        // The arrow at the row's left opens it.
        Click({row->x + 8, row->y + row->w / 2});
    }
    const auto row = editor_.HierarchyRow(object);
    ASSERT_TRUE(row) << object.GetName() << " has no row in the hierarchy";
    Click({row->x + row->z / 2, row->y + row->w / 2});
}

glm::vec2 Driver::OnScreen(glm::vec3 world) {
    const glm::vec4 r = editor_.ViewRect();
    return glm::vec2(r.x, r.y) + editor_.View().ToView(world);
}

} // namespace editortest
