/*
 * Runs the level editor: an ImGui window over a live world, with a hierarchy, an inspector, a
 * scene or game view and a status line. Frame feeds input to ImGui, takes files changed on disk,
 * lays out the panels, then steps the world if it plays and gathers gizmos; Draw must follow it,
 * since it renders the chosen view and then the ImGui data that Frame prepared. Edits go through
 * Commit to the history, whose file side lands in Apply, which changes the JSON documents and logs
 * the values in pending_. Build makes the world anew for play, stop, new levels and reloads, and
 * replays pending_ onto it, so unsaved edits outlive the objects they were made on.
 */
#include "editor/editor.h"

#include "editor/creation_menu.h"
#include "editor/imgui_pass.h"

#include "platform/assets/asset_store.h"
#include "platform/debug/debug_view.h"
#include "platform/input/touch.h"
#include "platform/log/log.h"
#include "platform/object/field_json.h"
#include "platform/object/transform.h"
#include "platform/render/gizmos.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/time/screen.h"
#include "platform/ui/gui.h"

#include <GLES3/gl3.h>
#include <glm/gtc/quaternion.hpp>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace editor {
namespace {

// A frame counts as this long however much time really passed: ImGui's clock, the file watcher's
// clock and the world's steps are all driven by it, which makes a run repeatable from the same
// input.
constexpr float FRAME_TIME = 1.0f / 60.0f;
constexpr float HIERARCHY_WIDTH = 270;
constexpr float INSPECTOR_WIDTH = 360;
constexpr float STATUS_HEIGHT = 26;
/// On-screen length of a handle's axis, and how near the pointer must be to take one.
constexpr float HANDLE_PIXELS = 90;
constexpr float HANDLE_GRAB_PIXELS = 7;
// The ring that is drawn and the ring the pointer is tested against use the same number of chords,
// 7.5 degrees apiece, so what is seen is what can be taken.
constexpr float RING_SEGMENTS = 48;
/// Snapping with Ctrl held: a tenth of a unit, 15 degrees, a tenth of the scale.
constexpr double MOVE_SNAP = 0.1, ROTATE_SNAP = 15, SCALE_SNAP = 0.1;
constexpr float ROTATE_DEGREES_PER_PIXEL = 0.5f;

const ImU32 AXIS_COLORS[3] = {IM_COL32(235, 80, 70, 255), IM_COL32(110, 210, 80, 255),
                              IM_COL32(70, 130, 240, 255)};
const ImU32 AXIS_HOT = IM_COL32(255, 220, 60, 255);

// Rounds to the nearest multiple of the step, which must not be zero: 0.26 with a step of 0.1 is
// 2.6 steps, so 3 steps, giving 0.3.
double Snap(double value, double step) { return std::round(value / step) * step; }

// Projects p onto the segment and clamps to its ends, so beyond an end the distance is to that
// end. For p (5, 3) and a segment from (0, 0) to (4, 0), t is 20 / 16, clamped to 1, and the
// distance is the length of (1, 3), about 3.16. A segment of no length counts as the point a.
float DistanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float len = glm::dot(ab, ab);
    const float t = len > 0 ? std::clamp(glm::dot(p - a, ab) / len, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

ImVec2 Im(glm::vec2 v) { return {v.x, v.y}; }

void SetupStyle() {
    ImGuiStyle& style = ImGui::GetStyle();
    ImGui::StyleColorsDark(&style);
    style.WindowRounding = 0;
    style.FrameRounding = 3;
    style.GrabRounding = 3;
    style.WindowBorderSize = 0;
    style.FramePadding = {6, 3};
    style.ItemSpacing = {6, 4};
    style.IndentSpacing = 14;
    ImVec4* c = style.Colors;
    c[ImGuiCol_WindowBg] = {0.13f, 0.14f, 0.16f, 1};
    c[ImGuiCol_MenuBarBg] = {0.10f, 0.11f, 0.12f, 1};
    c[ImGuiCol_Header] = {0.22f, 0.36f, 0.55f, 1};
    c[ImGuiCol_HeaderHovered] = {0.28f, 0.44f, 0.66f, 1};
    c[ImGuiCol_FrameBg] = {0.20f, 0.21f, 0.24f, 1};
    c[ImGuiCol_TitleBg] = c[ImGuiCol_TitleBgActive] = {0.10f, 0.11f, 0.12f, 1};
}

/// ImGui's key indices for the keys it acts on itself (text fields, lists); letters take
/// their capitals' codes.
int KeyIndex(const std::string& name) {
    static const std::map<std::string, int> named = {
        {"tab", 1},    {"left", 2},    {"right", 3},   {"up", 4},        {"down", 5},
        {"home", 6},   {"end", 7},     {"delete", 8},  {"backspace", 9}, {"space", 10},
        {"enter", 11}, {"escape", 12}, {"pageup", 13}, {"pagedown", 14}};
    if (auto it = named.find(name); it != named.end()) return it->second;
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return name[0] - 'a' + 'A';
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return name[0];
    // The one-letter test above comes first, so "f" is a letter and longer names are function
    // keys: "f5" gives 205. The final 0 stands for a key without an index, which FeedInput leaves
    // out.
    if (name.size() >= 2 && name[0] == 'f') return 200 + std::atoi(name.c_str() + 1);
    return 0;
}

} // namespace

/// A handle being dragged: which, where it started, and the pose it started from.
struct Editor::HandleDrag {
    Tool tool = Tool::Move;
    int axis = 0;
    // Looked up again on each frame of the drag, which ends without an edit if the object has
    // gone.
    engine::Ref<engine::GameObject> target;
    glm::vec2 startMouse{0.0f};
    glm::vec2 axisPixels{0.0f}; ///< Pixels per unit along the axis (move), or its screen direction.
    glm::vec2 tangent{0.0f};    ///< Rotate: the ring's direction where it was taken.
    // The start pose is in the parent's space, as the undo needs it; a drag along the world's axes
    // converts the position through the parent when it is applied.
    glm::vec3 startPosition{0.0f}, startScale{1.0f};
    glm::quat startRotation{1, 0, 0, 0};
    glm::vec3 startEuler{0.0f};
    // True when a move follows the world's axes instead of the parent's. It is fixed when the
    // handle is taken, so switching the handle space during a drag does not change the drag's
    // direction.
    bool world = false;
};

/// The scene and game views' framebuffers: a colour texture and a depth buffer each.
struct Editor::Target {
    struct View {
        GLuint framebuffer = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    };
    View scene, game;
    // Makes the framebuffer on first use and again when the size differs; otherwise it returns at
    // once, so calling it every frame is cheap. After making one it leaves the window's
    // framebuffer bound, so the caller has to bind the view's own afterwards.
    static void Ensure(View& v, int width, int height) {
        if (v.framebuffer && v.width == width && v.height == height) return;
        Release(v);
        v.width = width;
        v.height = height;
        glGenTextures(1, &v.color);
        glBindTexture(GL_TEXTURE_2D, v.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenRenderbuffers(1, &v.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, v.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glGenFramebuffers(1, &v.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, v.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, v.color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, v.depth);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Skips names that are zero and clears the struct, so releasing twice does nothing and the
    // next Ensure starts from an empty view.
    static void Release(View& v) {
        if (v.framebuffer) glDeleteFramebuffers(1, &v.framebuffer);
        if (v.depth) glDeleteRenderbuffers(1, &v.depth);
        if (v.color) glDeleteTextures(1, &v.color);
        v = {};
    }
    // Deletes GL objects, so the GL context must still be current when the editor is destroyed.
    ~Target() {
        Release(scene);
        Release(game);
    }
};

Editor::Editor() = default;

// Teardown comes first because the renderer and the view work on the world; the framebuffers and
// the ImGui pass follow, and the ImGui context goes last. The check covers an editor that was
// never opened.
Editor::~Editor() {
    Teardown();
    target_.reset();
    pass_.reset();
    if (imgui_) ImGui::DestroyContext(imgui_);
}

bool Editor::Open(const Settings& settings, std::string& error) {
    settings_ = settings;
    level_ = settings.level;
    imgui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    // The layout is the editor's own, every run the same: nothing is kept between runs.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = {static_cast<float>(settings.width), static_cast<float>(settings.height)};
    io.DeltaTime = FRAME_TIME;
    // These entries must agree with the indices FeedInput writes into KeysDown. Both come from
    // KeyIndex, except the letters below, whose capitals' codes are what KeyIndex returns for
    // them.
    io.KeyMap[ImGuiKey_Tab] = KeyIndex("tab");
    io.KeyMap[ImGuiKey_LeftArrow] = KeyIndex("left");
    io.KeyMap[ImGuiKey_RightArrow] = KeyIndex("right");
    io.KeyMap[ImGuiKey_UpArrow] = KeyIndex("up");
    io.KeyMap[ImGuiKey_DownArrow] = KeyIndex("down");
    io.KeyMap[ImGuiKey_PageUp] = KeyIndex("pageup");
    io.KeyMap[ImGuiKey_PageDown] = KeyIndex("pagedown");
    io.KeyMap[ImGuiKey_Home] = KeyIndex("home");
    io.KeyMap[ImGuiKey_End] = KeyIndex("end");
    io.KeyMap[ImGuiKey_Delete] = KeyIndex("delete");
    io.KeyMap[ImGuiKey_Backspace] = KeyIndex("backspace");
    io.KeyMap[ImGuiKey_Space] = KeyIndex("space");
    io.KeyMap[ImGuiKey_Enter] = KeyIndex("enter");
    io.KeyMap[ImGuiKey_Escape] = KeyIndex("escape");
    io.KeyMap[ImGuiKey_A] = 'A';
    io.KeyMap[ImGuiKey_C] = 'C';
    io.KeyMap[ImGuiKey_V] = 'V';
    io.KeyMap[ImGuiKey_X] = 'X';
    io.KeyMap[ImGuiKey_Y] = 'Y';
    io.KeyMap[ImGuiKey_Z] = 'Z';
    SetupStyle();
    // The game's own font, so the editor reads like the game's labels.
    for (const std::string& folder : settings.fontFolders) {
        const std::string path = folder + "/DejaVuSans.ttf";
        if (std::filesystem::exists(path)) {
            io.Fonts->AddFontFromFileTTF(path.c_str(), 15.0f);
            break;
        }
    }
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h); // built headless too, as ImGui requires
    // Without drawing there are no GL objects at all: target_ stays null and CentralView lays an
    // empty item of the same size in place of the picture, so the pointer still works in the view.
    if (settings.drawn) {
        pass_ = std::make_unique<ImguiPass>();
        target_ = std::make_unique<Target>();
    }
    if (settings.watch)
        watcher_ = std::make_unique<engine::FileWatcher>(engine::AssetStore::Get().Root(), 0.0);
    return Build(error, settings.settleFrames);
}

// Replaces the world, in an order that matters. The observer is set before the scene loads, so
// clones made from then on are traced to their files; the scene's sources are recorded before the
// pending edits, which are looked up through them; and both come before afterLoad and the first
// step, so the game's start-up runs on the edited values. Documents, pending edits and history are
// left as they are.
bool Editor::Build(std::string& error, int settleFrames) {
    Teardown();
    world_ = std::make_unique<engine::World>();
    world_->SetInstantiateObserver([this](const engine::GameObject& original, engine::GameObject& clone) {
        OnInstantiate(original, clone);
    });
    if (!world_->LoadScene(settings_.scene)) {
        error = world_->LastLoadError();
        // An empty world to stand in, so the editor shows the line and goes on.
        view_ = std::make_unique<SceneView>(*world_);
        return false;
    }
    std::vector<engine::GameObject*> roots;
    for (const auto& go : world_->Objects())
        if (!go->GetTransform()->Parent()) roots.push_back(go.get());
    std::string why;
    // Not fatal: the scene still opens, and the reason goes to the status line.
    if (!sources_.AddScene(roots, settings_.scene, why)) SetStatus(why, true);
    for (engine::GameObject* root : roots) ApplyPending(*root);
    if (settings_.afterLoad) settings_.afterLoad(*world_, level_);
    view_ = std::make_unique<SceneView>(*world_);
    // Before the first frame has laid out the view its rectangle may be empty, so each side is
    // held to at least one pixel.
    view_->SetSize({std::max(1.0f, viewRect_.z), std::max(1.0f, viewRect_.w)});
    // Not one of the world's systems: the editor draws its views itself, into their own
    // framebuffers, once a frame.
    if (settings_.drawn) renderer_ = std::make_unique<engine::Renderer>(*world_, settings_.fontFolders);
    // The level is made by the game's own start-up, a few frames in; then the world stands.
    for (int i = 0; i < settleFrames; ++i) world_->Step(FRAME_TIME);
    // A successful build ends in edit mode on the scene view. Play and TakeChanges set their own
    // mode after it returns, so a caller that wants another mode must do the same.
    mode_ = Mode::Edit;
    showGame_ = false;
    // Start framed on the level's model: the largest tree that came from a file other than the scene.
    engine::GameObject* model = nullptr;
    // Takes the first active root whose pose comes from a file other than the scene and stops
    // there. Roots without a recorded source are passed over, and when none fits the origin is
    // framed.
    for (const auto& go : world_->Objects()) {
        if (go->GetTransform()->Parent() || !go->ActiveInHierarchy()) continue;
        const ObjectSource* s = sources_.Find(*go);
        if (s && s->pose.file != settings_.scene) {
            model = go.get();
            break;
        }
    }
    if (model) {
        view_->Frame(model->GetTransform()->Position(), 2.4f);
    } else {
        view_->Frame({0, 0, 0}, 5);
    }
    return true;
}

// Drops what refers to the world before the world itself: the drag, the selection, the observer
// that calls back into this editor, the renderer and the view. The source table and the row
// rectangles go too, since they are looked up by objects that no longer exist. It also works when
// nothing has been built yet.
void Editor::Teardown() {
    drag_.reset();
    selected_.Reset(nullptr);
    if (world_) world_->SetInstantiateObserver({});
    renderer_.reset();
    view_.reset();
    world_.reset();
    sources_.Clear();
    rows_.clear();
}

// Called for clones the world makes, during load, start-up and play. A clone whose original has no
// path in the asset store gets no source entry, so pending edits are not applied to it and a
// handle drag on it has no file to write to.
void Editor::OnInstantiate(const engine::GameObject& original, engine::GameObject& clone) {
    const std::string path = engine::AssetStore::Get().PathOf(&original);
    if (path.empty()) return;
    std::string error;
    if (!sources_.AddTree(clone, path, 0, error)) {
        SetStatus(error, true);
        return;
    }
    // What was made from an edited file is made as edited: the store keeps the files as read.
    ApplyPending(clone);
}

// Only stores the size: the next Frame passes it to ImGui and Draw uses it for the viewport.
void Editor::Resize(int width, int height) {
    settings_.width = width;
    settings_.height = height;
}

// A drag belongs to the object whose handle was taken, so changing the selection ends it, and no
// edit is recorded for it. Passing null clears the selection.
void Editor::Select(engine::GameObject* object) {
    selected_.Reset(object);
    drag_.reset();
}

// Errors also go to the log, because the status line keeps just the latest text.
void Editor::SetStatus(std::string text, bool error) {
    status_ = std::move(text);
    statusError_ = error;
    if (error) engine::Log::Warning("editor: " + status_);
}

// ---------------------------------------------------------------------------------------
// Files

engine::JsonDocument* Editor::Doc(const std::string& file) const {
    // Reads a file on first use and keeps the parsed document, which then carries the unsaved
    // edits. A file that cannot be read is not remembered, so the next call tries again. The
    // pointer must not be held across TakeChanges, which erases entries so that they are read
    // afresh.
    if (auto it = docs_.find(file); it != docs_.end()) return &it->second;
    engine::JsonDocument doc;
    std::string error;
    const std::string path = (std::filesystem::path(engine::AssetStore::Get().Root()) / file).string();
    if (!doc.ReadFile(path, error)) return nullptr;
    // The text as the document itself writes it, not the raw bytes of the file: Apply compares it
    // with later Text() results, so both sides must come from the same writer.
    original_[file] = doc.Text();
    return &docs_.emplace(file, std::move(doc)).first->second;
}

// Gives nothing when the file cannot be read or the key is absent. The result becomes the "before"
// of a file change, where nothing means that undoing removes the key again.
std::optional<std::string> Editor::FileValue(const std::string& file, const std::string& pointer) const {
    const engine::JsonDocument* doc = Doc(file);
    engine::Json value;
    std::string error;
    if (!doc || !doc->Has(pointer) || !doc->Get(pointer, value, error)) return std::nullopt;
    return engine::DumpJson(value);
}

// The file side of an edit, called by the history for each change in either direction. The value
// is parsed before the document is touched, so text that is not JSON leaves the document and
// pending_ as they were.
bool Editor::Apply(const std::string& file, const std::string& pointer,
                   const std::optional<std::string>& value, std::string& error) {
    engine::JsonDocument* doc = Doc(file);
    if (!doc) {
        error = file + ": cannot be read to be edited";
        return false;
    }
    engine::Json json;
    if (value && !engine::ParseJson(*value, json, error)) return false;
    // No value means the key should be absent. Removing a key that is already absent counts as
    // success, so undoing an added key does not fail when it has gone.
    if (value ? !doc->Set(pointer, json, error) : (doc->Has(pointer) && !doc->Remove(pointer, error)))
        return false;
    // A log in the order the changes were made, not a table of final values. ApplyPending replays
    // it from the start, so with a position set to 2 and then to 3, the object ends at 3.
    pending_[file].push_back({pointer, value});
    // A file whose values are all back as they were read has nothing to save.
    if (doc->Text() == original_[file]) pending_.erase(file);
    return true;
}

std::vector<std::string> Editor::EditedFiles() const {
    std::vector<std::string> files;
    for (const auto& [file, changes] : pending_) files.push_back(file);
    return files;
}

// Writes the edited files one by one and stops at the first that fails. pending_ decides what is
// written, so documents that were only read are left alone.
bool Editor::Save(std::string& error) {
    // Nothing is written while a file would not load: the author sees the line and mends it.
    if (!problems_.empty()) {
        error = "not saved: " + problems_.begin()->second;
        return false;
    }
    std::vector<std::string> saved;
    for (const auto& [file, changes] : pending_) {
        const engine::JsonDocument* doc = Doc(file);
        const std::string path = (std::filesystem::path(engine::AssetStore::Get().Root()) / file).string();
        if (!doc || !doc->Save(path, error)) {
            if (!doc) error = file + ": cannot be read to be saved";
            // What was saved before the failure stays saved; the rest stays edited.
            for (const std::string& done : saved) pending_.erase(done);
            return false;
        }
        // The saved text becomes the one to compare with, so undoing past a save makes the file
        // unsaved again, and redoing back to the saved state clears it.
        original_[file] = doc->Text();
        saved.push_back(file);
    }
    // Erased after the loop rather than inside it, because the loop is walking pending_.
    for (const std::string& done : saved) pending_.erase(done);
    // What the editor wrote itself is no change to take from the disk.
    if (watcher_) static_cast<void>(watcher_->Look());
    // The store reads the saved files again, so what is made from them from now on is as saved.
    std::vector<std::string> reloaded;
    std::string why;
    if (!engine::AssetStore::Get().Reload(saved, reloaded, why)) SetStatus(why, true);
    return true;
}

// Records an edit whose effect on the live object has already been made. In edit mode the history
// writes its file side; if a file refuses, Push has undone the live side and the reason is shown.
void Editor::Commit(Edit edit) {
    std::string error;
    const std::string label = edit.label;
    // What is changed while the game plays is the play's alone: Stop builds the edited level again.
    if (mode_ != Mode::Edit) {
        SetStatus(label + " (while playing: not kept)");
        return;
    }
    // Collected before the edit is moved into the history, and as a set, so a file with several
    // changes is checked once.
    std::set<std::string> files;
    for (const FileChange& c : edit.changes) files.insert(c.file);
    if (!history_.Push(std::move(edit), error)) {
        SetStatus(error, true);
        return;
    }
    SetStatus(label);
    // Comes after the label is shown, so that a file that no longer loads replaces it with the
    // error.
    for (const std::string& file : files) CheckFile(file);
}

// Tries to load the document's current text as an asset and keeps only the verdict. An entry in
// problems_ blocks Save, so the old one is erased first: an edit or undo that mends the file frees
// it. A file with no pending edits is back to its last read or saved text and is not tried.
void Editor::CheckFile(const std::string& file) {
    problems_.erase(file);
    if (!pending_.count(file)) return;
    const engine::JsonDocument* doc = Doc(file);
    if (!doc) return;
    engine::LoadContext ctx;
    const auto asset = engine::AssetStore::Get().LoadText(doc->Text(), file, ctx);
    if (asset) return;
    problems_[file] = ctx.error.empty() ? file + ": does not load" : ctx.error;
    SetStatus(problems_[file], true);
}

// Puts one value from a file onto a live object, and returns false when the pointer is not about
// this object or the value does not fit. The part after "objects" must be a number, since
// std::stoul throws otherwise; both callers first match the pointer against one of the object's
// own entries.
bool Editor::ApplyToObject(engine::GameObject& object, const ObjectSource& source, const std::string& file,
                           const std::string& pointer, const std::optional<std::string>& value) {
    // "/objects/E/key" or "/objects/E/components/K/[fields/]name", the forms the editor writes.
    std::vector<std::string> parts;
    // Splits at the slashes, skipping the leading one. "/objects/3/position" is 19 characters
    // long: from 1 to 8 gives "objects", from 9 to 10 gives "3", and from 11 the search finds no
    // slash, so the minimum turns that into the end and gives "position".
    for (size_t at = 1; at <= pointer.size();) {
        const size_t next = std::min(pointer.find('/', at), pointer.size());
        parts.push_back(pointer.substr(at, next - at));
        at = next + 1;
    }
    // A removal carries no value to set, so it changes nothing here; Undo skips such changes
    // itself and leaves them to the edit's own undoLive.
    if (parts.size() < 3 || parts[0] != "objects" || !value) return false;
    const size_t entry = std::stoul(parts[1]);
    engine::Json json;
    std::string error;
    if (!engine::ParseJson(*value, json, error)) return false;
    engine::LoadContext ctx;
    ctx.file = file;
    ctx.loadAsset = [](const std::string& path, engine::LoadContext& c) {
        return engine::AssetStore::Get().Load(path, c);
    };
    // {"ref": id} names the object of that entry of the file: the one in this object's tree.
    const engine::Transform* root = object.GetTransform()->Root();
    // Instances of one file share its ids, so a match under another root is used only when this
    // object's own tree has none. With no match at all the reference resolves to null. The
    // captured file and root live as long as this call, and so does the context.
    ctx.resolveLocal = [this, &file, root](const std::string& id) -> engine::Object* {
        engine::Object* found = nullptr;
        for (const auto& go : world_->Objects()) {
            const ObjectSource* s = sources_.Find(*go);
            if (go->IsDestroyed() || !s || s->body.file != file || s->bodyId != id) continue;
            if (go->GetTransform()->Root() == root) return go.get();
            found = go.get();
        }
        return found;
    };
    engine::Transform* t = object.GetTransform();
    // An object can take its pose and its components from different entries, even of different
    // files. The three-part form concerns the pose entry: transform, name and active state. The
    // longer form below must match the body entry.
    if (parts.size() == 3 && source.pose == EntryRef{file, entry}) {
        const std::string& key = parts[2];
        glm::vec3 v{0.0f};
        if ((key == "position" || key == "rotation" || key == "scale") && json.is_array() &&
            json.size() == 3) {
            for (int i = 0; i < 3; ++i) v[i] = json[static_cast<size_t>(i)].get<float>();
            if (key == "position") t->SetLocalPosition(v);
            if (key == "rotation") t->SetLocalEulerAngles(v);
            if (key == "scale") t->SetLocalScale(v);
            return true;
        }
        if (key == "name" && json.is_string()) object.SetName(json.get<std::string>());
        if (key == "active" && json.is_boolean()) object.SetActive(json.get<bool>());
        return true;
    }
    if (parts.size() < 5 || parts[2] != "components" || !(source.body == EntryRef{file, entry})) return false;
    const size_t index = std::stoul(parts[3]);
    for (const auto& c : object.Components()) {
        // The pointer numbers components the way Inspector::ComponentIndex does, so they are
        // matched by that index and not by their place in this loop.
        if (Inspector::ComponentIndex(object, *c) != index) continue;
        if (parts.size() == 5 && parts[4] == "enabled" && json.is_boolean()) {
            c->SetEnabled(json.get<bool>());
            return true;
        }
        // Accepts both spellings, "components/K/fields/name" and "components/K/name". The
        // "enabled" switch was handled above, as it is set through SetEnabled and not as a
        // reflected field.
        const std::string& name = parts.size() == 6 && parts[4] == "fields" ? parts[5] : parts[4];
        const engine::FieldInfo* field = c->GetType().FindField(name);
        if (!field || !engine::ReadField(*field, *c, json, ctx)) return false;
        // Runs after the field is written, so the component can react to the new value just as if
        // it had been set in the inspector.
        c->OnValidate();
        return true;
    }
    return false;
}

// Replays the unsaved changes onto a freshly made tree. It walks the tree with its own stack, and
// for each object with a known source goes through the logs of its pose file and its body file,
// applying the changes made under that entry. A change that does not fit the object is passed
// over.
void Editor::ApplyPending(engine::GameObject& root) {
    if (pending_.empty()) return;
    std::vector<engine::GameObject*> stack{&root};
    while (!stack.empty()) {
        engine::GameObject* go = stack.back();
        stack.pop_back();
        for (engine::Transform* child : go->GetTransform()->Children())
            stack.push_back(child->GetGameObject());
        const ObjectSource* s = sources_.Find(*go);
        if (!s) continue;
        for (const std::string* file : {&s->pose.file, &s->body.file}) {
            auto p = pending_.find(*file);
            if (p == pending_.end()) continue;
            for (const Pending& c : p->second) {
                // The slash at the end matters: without it, the prefix of entry 1 would also match
                // changes to entries 10 to 19.
                const std::string prefix = (file == &s->pose.file ? s->pose : s->body).Pointer() + "/";
                if (c.pointer.rfind(prefix, 0) == 0)
                    static_cast<void>(ApplyToObject(*go, *s, *file, c.pointer, c.value));
            }
            if (s->pose.file == s->body.file) break;
        }
    }
}

// Has the history write the old values and run the live undo, then sets the same values on the
// objects of the current world. False means that there was nothing to undo or that a file refused,
// and in that case the history stays where it was.
bool Editor::Undo() {
    const Edit* edit = history_.NextUndo();
    if (!edit) return false;
    const Edit copy = *edit;
    std::string error;
    if (!history_.Undo(error)) {
        SetStatus(error, true);
        return false;
    }
    // The objects of a world built since (a play and its stop) take the file's value too.
    for (auto it = copy.changes.rbegin(); it != copy.changes.rend(); ++it) {
        // Goes through the changes backwards, as the history does: for one value changed from 1 to
        // 2 and then to 3, it sets 2 and then 1. A key that was absent before has no value to set.
        if (it->before) ApplyEverywhere(it->file, it->pointer, it->before);
        CheckFile(it->file);
    }
    SetStatus("Undo " + copy.label);
    return true;
}

bool Editor::Redo() {
    const Edit* edit = history_.NextRedo();
    if (!edit) return false;
    const Edit copy = *edit;
    std::string error;
    if (!history_.Redo(error)) {
        SetStatus(error, true);
        return false;
    }
    // In the order the changes were made, so the last value of a key is the one that stays.
    for (const FileChange& c : copy.changes) {
        ApplyEverywhere(c.file, c.pointer, c.after);
        CheckFile(c.file);
    }
    SetStatus("Redo " + copy.label);
    return true;
}

// Sets the value on all objects of the current world that came from this entry, which may be
// several when a file was instantiated more than once.
void Editor::ApplyEverywhere(const std::string& file, const std::string& pointer,
                             const std::optional<std::string>& value) {
    // Works on a copy of the list, whose shared pointers keep the objects alive, because setting a
    // value runs component code such as OnValidate that may add or remove objects. Those destroyed
    // meanwhile are skipped.
    for (const auto& go : std::vector<std::shared_ptr<engine::GameObject>>(world_->Objects())) {
        if (go->IsDestroyed()) continue;
        const ObjectSource* s = sources_.Find(*go);
        if (!s) continue;
        for (const EntryRef* e : {&s->pose, &s->body})
            if (e->file == file && pointer.rfind(e->Pointer() + "/", 0) == 0) {
                static_cast<void>(ApplyToObject(*go, *s, file, pointer, value));
                // One match is enough: when pose and body are the same entry, going on would apply
                // the value twice.
                break;
            }
    }
}

// The editor's own view camera lives in the same world and is left out, so that it is not offered
// as part of the level.
std::vector<engine::GameObject*> Editor::SceneObjects() const {
    std::vector<engine::GameObject*> out;
    for (const auto& go : world_->Objects())
        if (!go->IsDestroyed() && go.get() != view_->CameraObject()) out.push_back(go.get());
    return out;
}

// Walks the asset folder once and keeps the sorted relative paths. The flag is set before the
// walk, so a folder that cannot be read gives a list that is kept too, instead of being tried
// every frame. Whoever resets the flag must clear the list as well, because the walk appends to
// it.
const std::vector<std::string>& Editor::AssetFiles() const {
    if (assetFilesRead_) return assetFiles_;
    assetFilesRead_ = true;
    std::error_code ec;
    const std::filesystem::path root = engine::AssetStore::Get().Root();
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            assetFiles_.push_back(std::filesystem::relative(it->path(), root, ec).generic_string());
    std::sort(assetFiles_.begin(), assetFiles_.end());
    return assetFiles_;
}

// ---------------------------------------------------------------------------------------
// Play

void Editor::Play() {
    // From a pause, play goes on in the same world; a new one is built only from edit mode.
    if (mode_ == Mode::Pause) {
        mode_ = Mode::Play;
        return;
    }
    if (mode_ != Mode::Edit) return;
    // A fresh world from the edited files, from its first frame, as the game starts.
    std::string error;
    // No settling frames, so the player sees the start-up from its beginning. Build replays the
    // unsaved edits, so playing does not need a save first. If it fails, the mode stays as it was.
    if (!Build(error, 0)) {
        SetStatus(error, true);
        return;
    }
    mode_ = Mode::Play;
    showGame_ = true;
    SetStatus("Playing");
}

void Editor::Pause() {
    if (mode_ == Mode::Play) mode_ = Mode::Pause;
}

// Pauses first, so that exactly one step runs: Frame sees stepOnce_, advances the world once and
// clears it. This works from play as well as from pause.
void Editor::Step() {
    if (mode_ == Mode::Edit) return;
    mode_ = Mode::Pause;
    stepOnce_ = true;
}

// The played world is thrown away whole, so whatever the game or the author changed in it goes
// with it. Rebuild brings back the level from the files and pending edits, and selects the same
// entry again.
void Editor::Stop() {
    if (mode_ == Mode::Edit) return;
    std::string error;
    if (!Rebuild(error, settings_.settleFrames)) {
        SetStatus(error, true);
        return;
    }
    SetStatus("Stopped: back to the edited level");
}

// ---------------------------------------------------------------------------------------
// The frame

void Editor::FeedInput(const std::vector<engine::InputEvent>& input) {
    // Folds the frame's events into state. Buttons, modifiers and the pointer persist until an
    // event changes them, while the wheel and the pressed keys cover this frame alone and are
    // cleared first. It has to run before ImGui::NewFrame, which reads what is set here.
    ImGuiIO& io = ImGui::GetIO();
    keysPressed_.clear();
    wheel_ = 0;
    // Taken before the events, so the difference between mouse_ and lastMouse_ is the whole
    // frame's motion, however many events made it up.
    lastMouse_ = mouse_;
    // The events' positions are the window's pixels from the bottom-left; the widgets' are from
    // the top-left.
    const auto at = [&](glm::vec2 p) { return glm::vec2(p.x, static_cast<float>(settings_.height) - p.y); };
    // Example of the flip in at(): in a window 720 high, an event at y = 700 from the bottom is at
    // y = 20 from the top.
    for (const engine::InputEvent& e : input) {
        switch (e.kind) {
        case engine::InputKind::Mouse:
            mouse_ = at(e.position);
            break;
        case engine::InputKind::Button: {
            mouse_ = at(e.position);
            const int b = static_cast<int>(e.button);
            buttons_[b] = e.down;
            io.MouseDown[b] = e.down;
            break;
        }
        case engine::InputKind::Wheel:
            mouse_ = at(e.position);
            wheel_ += e.wheel.y;
            io.MouseWheel += e.wheel.y;
            io.MouseWheelH += e.wheel.x;
            break;
        case engine::InputKind::Key: {
            mods_ = e.mods;
            const std::string name = engine::KeyName(e.key);
            // Leaves out keys without an index (0) and indices beyond ImGui's array. The key still
            // reaches keysPressed_, so a shortcut does not depend on ImGui knowing the key.
            if (const int k = KeyIndex(name); k > 0 && k < static_cast<int>(IM_ARRAYSIZE(io.KeysDown)))
                io.KeysDown[k] = e.down;
            if (e.down) keysPressed_.push_back(name);
            break;
        }
        case engine::InputKind::Text:
            io.AddInputCharactersUTF8(e.text.c_str());
            break;
        }
    }
    io.MousePos = Im(mouse_);
    io.KeyCtrl = engine::HasMods(mods_, engine::KeyMods::Ctrl);
    io.KeyShift = engine::HasMods(mods_, engine::KeyMods::Shift);
    io.KeyAlt = engine::HasMods(mods_, engine::KeyMods::Alt);
}

// Changed files are taken before NewFrame, so the rebuild they cause does not fall between two
// panels. The world steps after the panels, so touches given to the game view act in the same
// frame, and the gizmos come last, so that they show the world as stepped.
void Editor::Frame(const std::vector<engine::InputEvent>& input) {
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {static_cast<float>(settings_.width), static_cast<float>(settings_.height)};
    FeedInput(input);
    ++frames_;
    if (watcher_) {
        // The watcher's time is counted in frames: frame 120 is second 2, whatever the real clock
        // says.
        const std::vector<std::string> changed = watcher_->Poll(static_cast<double>(frames_) * FRAME_TIME);
        if (!changed.empty()) TakeChanges(changed);
    }
    ImGui::NewFrame();
    Shortcuts();
    MenuBar();
    const float top = ImGui::GetFrameHeight();
    // The space between the menu bar and the status line. The side panels have fixed widths and
    // the view takes the rest: a window 1280 wide leaves 1280 - 270 - 360 = 650.
    const float height = io.DisplaySize.y - top - STATUS_HEIGHT;
    HierarchyPanel(top, height);
    InspectorPanel(top, height);
    CentralView(HIERARCHY_WIDTH, top, io.DisplaySize.x - HIERARCHY_WIDTH - INSPECTOR_WIDTH, height);
    StatusBar();
    CreationPopups();
    QuitPopup();
    // Only prepares the draw data; Draw puts it on the screen. In between, the world may step and
    // change, but the panels show what they read before that.
    ImGui::Render();

    // The view's pixels are the screen the game and its camera see.
    engine::Screen::Set(std::max(1, static_cast<int>(viewRect_.z)),
                        std::max(1, static_cast<int>(viewRect_.w)),
                        engine::Screen::Dpi() > 0 ? engine::Screen::Dpi() : 96);
    if (mode_ == Mode::Play || stepOnce_) {
        world_->Step(FRAME_TIME);
        stepOnce_ = false;
    }
    GatherGizmos();
}

// Collects the lines that the renderer draws with the scene view, and the screen-space quads that
// DrawHandles lays over it on the next frame. Both are emptied first, before the early return, so
// nothing from an earlier frame shows up in the game view.
void Editor::GatherGizmos() {
    // The scene view's gizmos: the game's passes (colliders, sensors, the capture frame), the
    // grid, and the game camera's view; screen-space gizmos (the capture frame) are laid on the
    // game camera's rectangle.
    engine::Gizmos::Clear();
    engine::Gui::BeginFrame();
    if (showGame_) return;
    engine::DebugView::Of(*world_).RunGizmoPasses();
    view_->DrawGrid();
    view_->DrawGameCamera();
    // The selection's shapes, outlined in the handles' highlight.
    if (engine::GameObject* go = selected_.Get()) {
        for (engine::MeshRenderer* m : go->GetComponentsInChildren<engine::MeshRenderer>()) {
            const engine::Transform* t = m->GetTransform();
            // Colour and matrix are state that stays set, so they are reset before each mesh and
            // once more after the last; otherwise one mesh's matrix would bend whatever is drawn
            // next.
            engine::Gizmos::ResetState();
            engine::Gizmos::SetColor({1.0f, 0.78f, 0.2f, 1});
            engine::Gizmos::SetMatrix(t->LocalToWorld());
            engine::Gizmos::DrawWireCube(glm::vec3(0.0f), m->size);
        }
        engine::Gizmos::ResetState();
    }
}

// Goes through the keys pressed this frame. Keys typed into a text field are left to the field:
// without the first check, a name with a "w" in it would also switch the tool.
void Editor::Shortcuts() {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.WantTextInput) return;
    const bool ctrl = engine::HasMods(mods_, engine::KeyMods::Ctrl);
    for (const std::string& key : keysPressed_) {
        if (ctrl && key == "z") Undo();
        if (ctrl && key == "y") Redo();
        if (ctrl && key == "s") {
            std::string error;
            if (Save(error))
                SetStatus("Saved");
            else
                SetStatus(error, true);
        }
        if (ctrl && key == "p") mode_ == Mode::Edit ? Play() : Stop();
        // Ends the handling of Ctrl combinations, so that Ctrl+E, for one, does not also choose
        // the rotate tool.
        if (ctrl) continue;
        if (key == "w") tool_ = Tool::Move;
        if (key == "e") tool_ = Tool::Rotate;
        if (key == "r") tool_ = Tool::Scale;
        if (key == "f") FrameSelection();
        if (key == "1") view_->SetView(SceneView::View::Front);
        if (key == "3") view_->SetView(SceneView::View::Side);
        if (key == "7") view_->SetView(SceneView::View::Top);
    }
}

void Editor::FrameSelection() {
    engine::GameObject* go = selected_.Get();
    if (!go) return;
    view_->Frame(go->GetTransform()->Position(), 1);
}

void Editor::MenuBar() {
    if (!ImGui::BeginMainMenuBar()) return;
    // The result is kept in a variable so that Mark can record the title's rectangle whether the
    // menu is open or not, and before an item inside the menu becomes the last one. EndMenu may be
    // called only when BeginMenu returned true.
    const bool file = ImGui::BeginMenu("File");
    Mark("File");
    if (file) {
        const bool save = ImGui::MenuItem("Save", "Ctrl+S", false, !pending_.empty());
        Mark("Save");
        if (save) {
            std::string error;
            if (Save(error))
                SetStatus("Saved");
            else
                SetStatus(error, true);
        }
        ImGui::Separator();
        if (ImGui::MenuItem("Quit")) RequestQuit();
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Edit")) {
        if (ImGui::MenuItem(("Undo " + history_.UndoLabel()).c_str(), "Ctrl+Z", false, history_.CanUndo()))
            Undo();
        if (ImGui::MenuItem(("Redo " + history_.RedoLabel()).c_str(), "Ctrl+Y", false, history_.CanRedo()))
            Redo();
        ImGui::Separator();
        if (ImGui::MenuItem("Move", "W", tool_ == Tool::Move)) tool_ = Tool::Move;
        if (ImGui::MenuItem("Rotate", "E", tool_ == Tool::Rotate)) tool_ = Tool::Rotate;
        if (ImGui::MenuItem("Scale", "R", tool_ == Tool::Scale)) tool_ = Tool::Scale;
        ImGui::MenuItem("Handles in local space", nullptr, &localHandles_);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("View")) {
        if (ImGui::MenuItem("Frame selection", "F", false, selected_.Get() != nullptr)) FrameSelection();
        if (ImGui::MenuItem("Front", "1")) view_->SetView(SceneView::View::Front);
        if (ImGui::MenuItem("Side", "3")) view_->SetView(SceneView::View::Side);
        if (ImGui::MenuItem("Top", "7")) view_->SetView(SceneView::View::Top);
        ImGui::EndMenu();
    }
    const bool gameData = ImGui::BeginMenu("Game Data");
    Mark("Game Data");
    if (gameData) {
        // The callbacks are empty functions when the asset tools are not linked, so each is tested
        // before it is called or offered.
        const CreationMenu& menu = CreationMenu::Get();
        if (!menu.entries) ImGui::TextDisabled("the asset tools are not linked into this program");
        if (menu.newLevel) {
            // Offered in edit mode only, because making a level builds the world again.
            if (ImGui::MenuItem("New Level...", nullptr, false, mode_ == Mode::Edit)) {
                // creating_ holds what the dialog is making: "level" here, a menu path for a data
                // asset, and empty when no dialog is wanted. CreationPopups opens the dialog from
                // it on the same frame.
                creating_ = "level";
                std::snprintf(createName_, sizeof createName_, "%s", "mylevel");
            }
            Mark("New Level...");
            ImGui::Separator();
        }
        if (menu.entries)
            for (const CreationMenu::Entry& entry : menu.entries()) {
                // The part after the first slash: "Game Data/Level Data" becomes "Level Data...".
                // Without a slash, find returns npos, adding 1 wraps to 0, and the whole path is
                // the label.
                const std::string label = entry.menuPath.substr(entry.menuPath.find('/') + 1) + "...";
                if (ImGui::MenuItem(label.c_str())) {
                    creating_ = entry.menuPath;
                    std::snprintf(createFolder_, sizeof createFolder_, "%s", "data");
                    // The name goes into a fixed buffer that ImGui edits in place; snprintf cuts
                    // off a name that is too long and still ends it with a zero.
                    std::snprintf(createName_, sizeof createName_, "%s", entry.defaultFileName.c_str());
                }
                Mark(label);
            }
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Play")) {
        if (ImGui::MenuItem("Play", "Ctrl+P", mode_ == Mode::Play, mode_ != Mode::Play)) Play();
        if (ImGui::MenuItem("Pause", nullptr, mode_ == Mode::Pause, mode_ == Mode::Play)) Pause();
        if (ImGui::MenuItem("Step", nullptr, false, mode_ != Mode::Edit)) Step();
        if (ImGui::MenuItem("Stop", "Ctrl+P", false, mode_ != Mode::Edit)) Stop();
        ImGui::EndMenu();
    }
    // The play controls, centred, as a toolbar in the bar itself.
    ImGui::SetCursorPosX(ImGui::GetIO().DisplaySize.x * 0.5f - 90);
    if (ImGui::SmallButton(mode_ == Mode::Edit ? "  Play  " : "  Stop  "))
        mode_ == Mode::Edit ? Play() : Stop();
    // Pause and Step are shown while editing too; their methods return without doing anything in
    // that mode.
    if (ImGui::SmallButton(mode_ == Mode::Pause ? " Resume " : " Pause "))
        mode_ == Mode::Pause ? Play() : Pause();
    if (ImGui::SmallButton(" Step ")) Step();
    ImGui::EndMainMenuBar();
}

// Records where the item just laid out is, as left, top, width and height in window pixels. It
// must directly follow its item, since ImGui remembers only the last one. Items with the same
// label share one entry, so the one drawn later wins.
void Editor::Mark(const std::string& label) {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    items_[label] = {min.x, min.y, max.x - min.x, max.y - min.y};
}

// Gives nothing for a label that has not been laid out so far.
std::optional<glm::vec4> Editor::ItemRect(const std::string& label) const {
    auto it = items_.find(label);
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

// Shows the dialog for as long as creating_ is set and opens the popup itself if it is not open
// yet. The popup is therefore closed by clearing creating_, not by CloseCurrentPopup alone, which
// would be followed by a new opening on the next frame.
void Editor::CreationPopups() {
    if (creating_.empty()) return;
    const bool level = creating_ == "level";
    const char* title = level ? "New level" : "New data asset";
    if (!ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos({io.DisplaySize.x / 2, io.DisplaySize.y / 3}, ImGuiCond_Always, {0.5f, 0.5f});
    ImGui::SetNextWindowSize({420, 0});
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove)) return;
    if (level) {
        ImGui::TextWrapped(
            "A level of simple shapes with four slots and four pieces, added to the game's levels. "
            "Place its slots with the handles, then save.");
    } else {
        ImGui::Text("%s", creating_.c_str());
        ImGui::InputText("folder", createFolder_, sizeof createFolder_);
        Mark("folder");
    }
    // Gives the focus to the next widget, the name field, on the dialog's first frame only; doing
    // it on every frame would make the other fields impossible to type in.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    const bool entered =
        ImGui::InputText("name", createName_, sizeof createName_, ImGuiInputTextFlags_EnterReturnsTrue);
    Mark("name");
    const bool create = ImGui::Button("Create", {120, 0}) || entered;
    Mark("Create");
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel", {120, 0});
    Mark("Cancel");
    if (create || cancel) {
        // Copied, because creating_ is cleared before the work starts. The dialog is closed even
        // if the creation then fails, and the reason appears in the status line.
        const std::string what = creating_;
        creating_.clear();
        ImGui::CloseCurrentPopup();
        if (create && what == "level") CreateLevel(createName_);
        if (create && what != "level") CreateAsset(what, createFolder_, createName_);
    }
    ImGui::EndPopup();
}

// Does not close anything itself: it either marks the editor as done or has QuitPopup ask about
// the unsaved files from this frame on.
void Editor::RequestQuit() {
    if (pending_.empty())
        quit_ = true;
    else
        askQuit_ = true;
}

// All three answers clear askQuit_ and close the dialog. quit_ is set after a save that succeeded
// or when the author gives the edits up; after Cancel or a failed save the editor goes on with its
// edits.
void Editor::QuitPopup() {
    if (!askQuit_) return;
    const char* title = "Unsaved edits";
    if (!ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos({io.DisplaySize.x / 2, io.DisplaySize.y / 3}, ImGuiCond_Always, {0.5f, 0.5f});
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove))
        return;
    ImGui::Text("These files have edits that are not saved:");
    for (const auto& [file, changes] : pending_) ImGui::BulletText("%s", file.c_str());
    const bool save = ImGui::Button("Save and quit");
    Mark("Save and quit");
    ImGui::SameLine();
    const bool discard = ImGui::Button("Quit without saving");
    Mark("Quit without saving");
    ImGui::SameLine();
    const bool stay = ImGui::Button("Cancel");
    Mark("Cancel");
    if (save || discard || stay) {
        askQuit_ = false;
        ImGui::CloseCurrentPopup();
        std::string error;
        if (save && !Save(error))
            SetStatus(error, true); // stays open: nothing is lost
        else if (save || discard)
            quit_ = true;
    }
    ImGui::EndPopup();
}

// Whoever fills in the menu's entries has to fill in newAsset as well, since it is called here
// without a test. Making an asset does not build the world again, as nothing in the level refers
// to the new file yet.
void Editor::CreateAsset(const std::string& menuPath, const std::string& folder, const std::string& name) {
    const CreationMenu::Result r =
        CreationMenu::Get().newAsset(menuPath, engine::AssetStore::Get().Root(), folder, name);
    if (!r.ok) {
        SetStatus(r.error, true);
        return;
    }
    // What the menu wrote is no change to take from the disk.
    if (watcher_) static_cast<void>(watcher_->Look());
    // The next AssetFiles call walks the folder again and finds the new file.
    assetFilesRead_ = false;
    assetFiles_.clear();
    SetStatus("Made " + (r.written.empty() ? std::string() : r.written.front()) +
              (r.note.empty() ? "" : ": " + r.note));
}

// Makes the files and then builds the world on the new level. It uses Build and not Rebuild, so
// the old selection is dropped and the view is framed on the new level's model. A result without
// an index leaves level_ on the level shown before.
void Editor::CreateLevel(const std::string& name) {
    const CreationMenu::Result r = CreationMenu::Get().newLevel(name, engine::AssetStore::Get().Root());
    if (!r.ok) {
        SetStatus(r.error, true);
        return;
    }
    if (watcher_) static_cast<void>(watcher_->Look());
    assetFilesRead_ = false;
    assetFiles_.clear();
    // The game's levels changed on disk: the world is built again, on the new level. Unsaved
    // edits of other files stay, as documents, and are made again in the new world.
    if (r.levelIndex >= 0) level_ = r.levelIndex;
    std::string error;
    if (!Build(error, settings_.settleFrames)) {
        SetStatus(error, true);
        return;
    }
    SetStatus("Made the level " + name + " (" + std::to_string(r.written.size()) +
              " files): place its slots, then save");
}

// Builds the world again and keeps the selection across it. The object itself does not survive, so
// its pose entry is copied before Build clears the source table.
bool Editor::Rebuild(std::string& error, int settleFrames) {
    std::optional<EntryRef> was;
    if (engine::GameObject* go = selected_.Get())
        if (const ObjectSource* s = sources_.Find(*go)) was = s->pose;
    if (!Build(error, settleFrames)) return false;
    if (!was) return true;
    // Several objects can come from the same entry; the first active one is taken. If none is
    // there any more, nothing is selected.
    for (const auto& go : world_->Objects())
        if (const ObjectSource* s = sources_.Find(*go); s && s->pose == *was && go->ActiveInHierarchy()) {
            Select(go.get());
            break;
        }
    return true;
}

// Takes files changed on disk into the running editor. Files with unsaved edits are left out, the
// rest are read again by the store, and the world is rebuilt once for all of them.
void Editor::TakeChanges(const std::vector<std::string>& changed) {
    std::vector<std::string> take;
    for (const std::string& file : changed) {
        if (pending_.count(file)) {
            // The author's unsaved edits win over the disk; saving writes them over it.
            SetStatus(file + " changed on disk; its unsaved edits here are kept (save to write them over it)",
                      true);
            continue;
        }
        // The document and its compare text go together, so that the next Doc call reads both from
        // the new file; a stale text would make an unchanged file look edited.
        docs_.erase(file);
        original_.erase(file);
        take.push_back(file);
    }
    if (take.empty()) return;
    assetFilesRead_ = false;
    assetFiles_.clear();
    std::vector<std::string> reloaded;
    std::string error;
    // If the store refuses, the error is reported for each file taken and the world stays as it
    // was, so a file that is broken for a moment does not cost the author the view.
    if (!engine::AssetStore::Get().Reload(take, reloaded, error)) {
        for (const std::string& file : take)
            if (settings_.onReload) settings_.onReload(file, error);
        SetStatus(error, true);
        return;
    }
    for (const std::string& file : take)
        if (settings_.onReload) settings_.onReload(file, "");
    // Remembered because Build switches to edit mode. A game that was playing or paused starts
    // over from its first frame on the new files, and then goes on playing or stays paused.
    const Mode mode = mode_;
    if (!Rebuild(error, mode == Mode::Edit ? settings_.settleFrames : 0)) {
        SetStatus(error, true);
        return;
    }
    if (mode != Mode::Edit) {
        mode_ = mode;
        showGame_ = true;
    }
    SetStatus("Loaded again: " + take.front() +
              (take.size() > 1 ? " and " + std::to_string(take.size() - 1) + " more" : ""));
}

void Editor::HierarchyPanel(float top, float height) {
    ImGui::SetNextWindowPos({0, top});
    ImGui::SetNextWindowSize({HIERARCHY_WIDTH, height});
    ImGui::Begin("Hierarchy", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    // Filled again as the nodes are drawn, so it holds this frame's rows alone and no object that
    // has since gone.
    rows_.clear();
    // Room kept below the tree for the list of unsaved files: a heading of 24 and 20 per file, so
    // 64 for two. A negative child height tells ImGui to leave that much free at the bottom, and 0
    // takes all there is.
    const float filesHeight = pending_.empty() ? 0 : 24 + 20 * static_cast<float>(pending_.size());
    ImGui::BeginChild("tree", {0, -filesHeight});
    for (const auto& go : std::vector<std::shared_ptr<engine::GameObject>>(world_->Objects())) {
        if (go->IsDestroyed() || go->GetTransform()->Parent() || go.get() == view_->CameraObject()) continue;
        HierarchyNode(*go);
    }
    ImGui::EndChild();
    if (!pending_.empty()) {
        ImGui::Separator();
        ImGui::TextDisabled("Unsaved");
        for (const auto& [file, changes] : pending_) ImGui::Text("* %s", file.c_str());
    }
    ImGui::End();
}

// Draws one object's row and, when it is open, its children by calling itself. The open state is
// kept by ImGui under the object's address.
void Editor::HierarchyNode(engine::GameObject& object) {
    const engine::Transform* t = object.GetTransform();
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (t->ChildCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.Get() == &object) flags |= ImGuiTreeNodeFlags_Selected;
    // A selection deep in a tree opens its ancestors.
    if (engine::GameObject* s = selected_.Get(); s && s != &object && s->GetTransform()->IsChildOf(t))
        ImGui::SetNextItemOpen(true);
    // The push here and the pop below test the same condition, so that the style stack stays
    // balanced.
    if (!object.ActiveInHierarchy())
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    // The address serves as the id, so siblings with the same name stay separate rows. The name is
    // passed as an argument to "%s", so a percent sign in it is printed and not read as a format.
    const bool open = ImGui::TreeNodeEx(&object, flags, "%s", object.GetName().c_str());
    if (!object.ActiveInHierarchy()) ImGui::PopStyleColor();
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    // Read before the children are drawn, as their rows would then be the last item.
    rows_[&object] = {min.x, min.y, max.x - min.x, max.y - min.y};
    // A click on the arrow only opens or closes the row and leaves the selection alone.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) {
        Select(&object);
        SetStatus("Selected " + object.GetName());
    }
    if (!open) return;
    for (engine::Transform* child : std::vector<engine::Transform*>(t->Children()))
        HierarchyNode(*child->GetGameObject());
    // Closes the level that TreeNodeEx opened. It is skipped along with the children when the row
    // is closed, because ImGui then opened no level.
    ImGui::TreePop();
}

// Gives nothing for an object whose row was not drawn in the last frame, such as one inside a
// closed parent.
std::optional<glm::vec4> Editor::HierarchyRow(const engine::GameObject& object) const {
    auto it = rows_.find(&object);
    if (it == rows_.end()) return std::nullopt;
    return it->second;
}

void Editor::InspectorPanel(float top, float height) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos({io.DisplaySize.x - INSPECTOR_WIDTH, top});
    ImGui::SetNextWindowSize({INSPECTOR_WIDTH, height});
    ImGui::Begin("Inspector", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    // A negative width makes the fields end 130 pixels before the right edge, which leaves room
    // there for their labels. It must be popped before the window ends.
    ImGui::PushItemWidth(-130);
    if (engine::GameObject* go = selected_.Get())
        inspector_.Draw(*go, *this);
    else
        ImGui::TextDisabled("Select an object in the hierarchy or the scene view.");
    ImGui::PopItemWidth();
    ImGui::End();
}

// Lays out the tab strip and the picture below it, then passes the pointer to the view on show.
// The window has no padding, so that the picture fills it to the edges and the pointer's position
// minus origin is a position in the picture.
void Editor::CentralView(float left, float top, float width, float height) {
    ImGui::SetNextWindowPos({left, top});
    ImGui::SetNextWindowSize({width, height});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::Begin("##view", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoTitleBar |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    // Tabs for the two views; the game view is there while the game plays.
    ImGui::SetCursorPos({6, 4});
    if (ImGui::RadioButton("Scene", !showGame_)) showGame_ = false;
    ImGui::SameLine();
    // The game tab can be chosen only while the game plays or is paused; in edit mode the click is
    // ignored.
    if (ImGui::RadioButton("Game", showGame_) && mode_ != Mode::Edit) showGame_ = true;
    ImGui::SameLine(0, 24);
    ImGui::TextDisabled(tool_ == Tool::Move     ? "Move (W)"
                        : tool_ == Tool::Rotate ? "Rotate (E)"
                                                : "Scale (R)");
    ImGui::SameLine(0, 16);
    ImGui::TextDisabled(mode_ == Mode::Edit ? "editing" : mode_ == Mode::Play ? "playing" : "paused");
    const float bar = 26;
    const glm::vec2 origin{left, top + bar};
    // The picture's rectangle: left, top, width, height. With a top of 22 and a height of 672, the
    // 26-pixel strip leaves a picture from y = 48 that is 646 high. Draw, the screen size and the
    // touch positions are all taken from it, so it is set before any of them is used in the frame.
    viewRect_ = {origin.x, origin.y, width, std::max(1.0f, height - bar)};
    view_->SetSize({viewRect_.z, viewRect_.w});
    ImGui::SetCursorPos({0, bar});
    // Shows what Draw rendered into the view's texture. It is null without drawing, and also
    // before the first Draw, while the texture's name is still 0.
    const ImTextureID texture =
        target_ ? reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(
                      showGame_ ? target_->game.color
                                : target_->scene.color)) // NOLINT(performance-no-int-to-ptr)
                : nullptr;
    // The texture coordinates run from (0, 1) to (1, 0) because GL stores the bottom row first
    // while ImGui draws from the top. The empty item takes the same room, so the hover test below
    // works either way.
    if (texture)
        ImGui::Image(texture, {viewRect_.z, viewRect_.w}, {0, 1}, {1, 0});
    else
        ImGui::Dummy({viewRect_.z, viewRect_.w});
    const bool hovered = ImGui::IsItemHovered();
    if (showGame_)
        GameViewInput(origin, hovered);
    else
        SceneViewInput(origin, hovered);
    ImGui::End();
    ImGui::PopStyleVar();
}

void Editor::StatusBar() {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos({0, io.DisplaySize.y - STATUS_HEIGHT});
    ImGui::SetNextWindowSize({io.DisplaySize.x, STATUS_HEIGHT});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {8, 5});
    ImGui::Begin("##status", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    // The text is not used as a format string in either branch, so a percent sign in a file name
    // is printed as it is.
    if (statusError_)
        ImGui::TextColored({1.0f, 0.45f, 0.4f, 1}, "%s", status_.c_str());
    else
        ImGui::TextUnformatted(status_.c_str());
    if (!pending_.empty()) {
        const std::string unsaved =
            std::to_string(pending_.size()) + (pending_.size() == 1 ? " file" : " files") + " unsaved";
        ImGui::SameLine(io.DisplaySize.x - 160);
        ImGui::TextColored({1.0f, 0.8f, 0.3f, 1}, "%s", unsaved.c_str());
    }
    ImGui::End();
    ImGui::PopStyleVar();
}

// Turns the mouse into one finger on the game. gameFingerDown_ tells whether the game has been
// given a press, so a press leads to one Down, then Moves while the pointer moves, then one Up.
void Editor::GameViewInput(glm::vec2 origin, bool hovered) {
    if (mode_ == Mode::Edit) return;
    // The mouse is the player's finger: pixels of the view, origin at its bottom-left.
    const glm::vec2 local = mouse_ - origin;
    // The game counts pixels from the picture's bottom: in a picture 646 high, a pointer 46 below
    // the top is at 600.
    const glm::vec2 touch{local.x, viewRect_.w - local.y};
    engine::Touch& touch_layer = engine::Touch::Of(*world_);
    // A touch starts only over the picture, but its moves and its release are followed wherever
    // the pointer goes. Otherwise, letting go over a panel would leave the finger down in the
    // game.
    if (buttons_[0] && !gameFingerDown_ && hovered) {
        touch_layer.Down(0, touch);
        gameFingerDown_ = true;
    } else if (buttons_[0] && gameFingerDown_) {
        if (mouse_ != lastMouse_) touch_layer.Move(0, touch);
    } else if (!buttons_[0] && gameFingerDown_) {
        touch_layer.Up(0, touch);
        gameFingerDown_ = false;
    } else if (hovered && mouse_ != lastMouse_) {
        touch_layer.Hover(touch);
    }
}

// Handles the scene view's pointer in stages: the camera, then taking a handle or picking an
// object on a click, then applying a running drag, and on release turning the drag into a single
// edit.
void Editor::SceneViewInput(glm::vec2 origin, bool hovered) {
    const glm::vec2 local = mouse_ - origin;
    const glm::vec2 delta = mouse_ - lastMouse_;
    const ImGuiIO& io = ImGui::GetIO();
    if (hovered && wheel_ != 0) view_->Zoom(wheel_);
    const bool shift = engine::HasMods(mods_, engine::KeyMods::Shift);
    // The middle button pans, and so does the right one with Shift; the right one alone orbits. A
    // drag already under way goes on when the pointer leaves the picture.
    if ((buttons_[1] || buttons_[2]) && (hovered || ImGui::IsMouseDragging(1) || ImGui::IsMouseDragging(2))) {
        if (buttons_[2] || (buttons_[1] && shift))
            view_->Pan(delta);
        else
            view_->Orbit(delta);
    }
    DrawHandles(origin);
    engine::GameObject* go = selected_.Get();
    // Taking a handle, or picking.
    if (hovered && ImGui::IsMouseClicked(0) && !drag_) {
        // Handles can be taken in edit mode only. While the game plays or is paused a click goes
        // straight to picking, so objects can still be inspected.
        if (go && mode_ == Mode::Edit) {
            const engine::Transform* t = go->GetTransform();
            const glm::vec2 o = view_->ToView(t->Position());
            int best = -1;
            // Starts at the grab distance, so an axis must be nearer than 7 pixels to count, and
            // of several that are the nearest wins.
            float bestDistance = HANDLE_GRAB_PIXELS;
            glm::vec2 bestTangent{0.0f};
            for (int axis = 0; axis < 3; ++axis) {
                glm::vec3 dir{0.0f};
                dir[axis] = 1;
                // The direction the handle shows: a world move uses the world's axes, a local move
                // of a child uses its parent's axes, since the local position is measured along
                // those, and rotation and scale use the object's own. DrawHandles makes the same
                // choice; the two must agree, or the pointer would take a handle other than the
                // one it sees.
                const glm::vec3 worldDir = tool_ == Tool::Move && localHandles_ && t->Parent()
                                               ? glm::normalize(t->Parent()->TransformDirection(dir))
                                           : tool_ == Tool::Move && !localHandles_ ? dir
                                                                                   : t->Rotation() * dir;
                if (tool_ == Tool::Rotate) {
                    // Keeps the ring the same size on screen at any zoom: 90 * 0.8 = 72 pixels.
                    // With a view 5 units high and 646 pixels tall, a pixel is about 0.0077 units
                    // and the radius about 0.56.
                    const float unitsPerPixel = view_->Height() / std::max(1.0f, view_->Size().y);
                    const float radius = HANDLE_PIXELS * 0.8f * unitsPerPixel;
                    // The ring's plane needs two directions at right angles to the axis. The
                    // helper vector is normally up; for an axis close to vertical their cross
                    // product would shrink towards zero, so x is used instead.
                    const glm::vec3 u = glm::normalize(glm::cross(
                        worldDir, std::abs(worldDir.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0)));
                    // The axis crossed with u gives the right-handed turn, so growing angles run
                    // from u to v. The tangent taken from p0 to p1 therefore points along a
                    // positive rotation, and dragging that way turns the object with the pointer.
                    const glm::vec3 v = glm::cross(worldDir, u);
                    for (int s = 0; s < static_cast<int>(RING_SEGMENTS); ++s) {
                        const float a0 = static_cast<float>(s) / RING_SEGMENTS * 6.2831853f;
                        const float a1 = static_cast<float>(s + 1) / RING_SEGMENTS * 6.2831853f;
                        const glm::vec2 p0 =
                            view_->ToView(t->Position() + (u * std::cos(a0) + v * std::sin(a0)) * radius);
                        const glm::vec2 p1 =
                            view_->ToView(t->Position() + (u * std::cos(a1) + v * std::sin(a1)) * radius);
                        const float d = DistanceToSegment(local, p0, p1);
                        // A chord seen almost end-on has next to no length on screen and gives no
                        // usable direction, so it is passed over before it is normalized.
                        if (d < bestDistance && glm::length(p1 - p0) > 0.01f) {
                            bestDistance = d;
                            best = axis;
                            bestTangent = glm::normalize(p1 - p0);
                        }
                    }
                } else {
                    const glm::vec2 tip = view_->ToView(t->Position() + worldDir);
                    // An axis that points at the viewer has no direction on screen. DrawHandles
                    // skips it by the same test, so it is neither shown nor taken.
                    if (glm::length(tip - o) < 1e-3f) continue;
                    const glm::vec2 end = o + glm::normalize(tip - o) * HANDLE_PIXELS;
                    const float d = DistanceToSegment(local, o, end);
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = axis;
                    }
                }
            }
            if (best >= 0) {
                drag_ = std::make_unique<HandleDrag>();
                drag_->tool = tool_;
                drag_->axis = best;
                drag_->target.Reset(go);
                drag_->startMouse = local;
                drag_->tangent = bestTangent;
                // The whole start pose is kept, whichever tool is used: the drag is computed from
                // it on every frame, and the undo puts all three parts back.
                drag_->startPosition = t->LocalPosition();
                drag_->startRotation = t->LocalRotation();
                drag_->startScale = t->LocalScale();
                drag_->startEuler = Inspector::EulerFor(*go, *this);
                drag_->world = !localHandles_ && tool_ == Tool::Move;
                // Pixels per unit of the coordinate the drag changes.
                glm::vec3 unit{0.0f};
                unit[best] = 1;
                if (tool_ == Tool::Move) {
                    // Projects the object as moved by one unit of the coordinate the drag changes,
                    // so the size of the parent's scale is taken into account: under a parent
                    // scaled by 2, a local unit covers twice the pixels.
                    const glm::vec3 start = t->Position();
                    const glm::vec3 moved = drag_->world || !t->Parent()
                                                ? start + unit
                                                : t->Parent()->TransformPoint(t->LocalPosition() + unit);
                    drag_->axisPixels = view_->ToView(moved) - o;
                } else if (tool_ == Tool::Scale) {
                    // Scale needs only the direction on screen, as its amount is measured against
                    // the handle's own length.
                    const glm::vec2 tip = view_->ToView(t->Position() + t->Rotation() * unit);
                    drag_->axisPixels =
                        glm::length(tip - o) > 1e-3f ? glm::normalize(tip - o) : glm::vec2(1, 0);
                }
            }
        }
        // The click took no handle, so it picks the object under the pointer; empty space clears
        // the selection. A click made while a text field is active does not pick.
        if (!drag_ && !io.WantTextInput) {
            engine::GameObject* picked = view_->Pick(local);
            Select(picked);
            SetStatus(picked ? "Selected " + picked->GetName() : "Nothing there");
        }
    }
    if (!drag_) return;
    engine::GameObject* target = drag_->target.Get();
    // The object was destroyed during the drag; there is nothing left to record.
    if (!target) {
        drag_.reset();
        return;
    }
    engine::Transform* t = target->GetTransform();
    // Measured from where the drag began and applied to the start pose, not added up frame by
    // frame. Rounding and snapping therefore do not pile up, and going back to the start gives
    // back the start pose.
    const glm::vec2 moved = local - drag_->startMouse;
    const bool snap = engine::HasMods(mods_, engine::KeyMods::Ctrl);
    const int axis = drag_->axis;
    if (drag_->tool == Tool::Move) {
        // Projects the pointer's motion onto the axis and divides by its pixels per unit. With an
        // axis of (40, 0), a motion of (20, 15) gives 800 / 1600 = 0.5 units, and the sideways
        // part has no effect. An axis with no length on screen moves nothing.
        const float len2 = glm::dot(drag_->axisPixels, drag_->axisPixels);
        double amount = len2 > 1e-6f ? glm::dot(moved, drag_->axisPixels) / len2 : 0;
        // Snaps the distance moved, not the position reached: from 0.03, a move of 0.26 becomes
        // 0.3 and ends at 0.33.
        if (snap) amount = Snap(amount, MOVE_SNAP);
        if (drag_->world) {
            // The start position is in the parent's space, so it is converted to the world before
            // the world axis is added.
            glm::vec3 p =
                t->Parent() ? t->Parent()->TransformPoint(drag_->startPosition) : drag_->startPosition;
            p[axis] = static_cast<float>(p[axis] + amount);
            t->SetPosition(p);
        } else {
            glm::vec3 p = drag_->startPosition;
            p[axis] = static_cast<float>(static_cast<double>(p[axis]) + amount);
            t->SetLocalPosition(p);
        }
    } else if (drag_->tool == Tool::Rotate) {
        // Motion along the ring counts and motion across it does not: 40 pixels along the tangent
        // are 20 degrees, or 15 with snapping.
        double degrees = glm::dot(moved, drag_->tangent) * ROTATE_DEGREES_PER_PIXEL;
        if (snap) degrees = Snap(degrees, ROTATE_SNAP);
        glm::vec3 unit{0.0f};
        unit[axis] = 1;
        // Multiplying on the right turns the object about its own axis, the one the ring is drawn
        // around. With the factors swapped it would turn about the parent's axis.
        t->SetLocalRotation(drag_->startRotation *
                            glm::angleAxis(glm::radians(static_cast<float>(degrees)), unit));
    } else {
        // A drag of one handle length, 90 pixels, doubles the scale, and 45 pixels give 1.5 times.
        // Pulling back by 90 reaches zero, and further back the value turns negative.
        double factor = 1 + glm::dot(moved, drag_->axisPixels) / HANDLE_PIXELS;
        glm::vec3 s = drag_->startScale;
        double value = s[axis] * factor;
        // Unlike a move, the resulting value is snapped and not the change: 1.26 becomes 1.3.
        if (snap) value = Snap(value, SCALE_SNAP);
        s[axis] = static_cast<float>(value);
        t->SetLocalScale(s);
    }
    // While the button is held the object just follows the pointer; no file is written and no edit
    // is recorded.
    if (buttons_[0]) return;
    // Let go: one edit for the whole drag.
    const ObjectSource* source = sources_.Find(*target);
    // The edit can outlive the world it was made in, so it holds a reference that can be tested
    // and not a plain pointer.
    engine::Ref<engine::GameObject> ref(target);
    Edit edit;
    const glm::vec3 p0 = drag_->startPosition, p1 = t->LocalPosition(), s0 = drag_->startScale,
                    s1 = t->LocalScale();
    const glm::quat r0 = drag_->startRotation, r1 = t->LocalRotation();
    const char* key = nullptr;
    std::string after;
    if (drag_->tool == Tool::Move) {
        edit.label = "Move " + target->GetName();
        key = "position";
        after = engine::DumpJson(engine::Json{p1.x, p1.y, p1.z});
        if (p0 == p1) key = nullptr;
    } else if (drag_->tool == Tool::Rotate) {
        edit.label = "Rotate " + target->GetName();
        key = "rotation";
        // The angles about the other axes keep their spelling when the turn leaves them be.
        glm::vec3 e = t->LocalEulerAngles();
        const glm::vec3 start = drag_->startEuler;
        // Compares modulo a full turn: an angle written as 370 that now reads 10 differs by -360,
        // whose remainder is 0, so the file keeps 370. Angles that differ keep the new value.
        for (int i = 0; i < 3; ++i)
            if (std::abs(std::remainder(e[i] - start[i], 360.0f)) < 1e-3f) e[i] = start[i];
        after = engine::DumpJson(engine::Json{e.x, e.y, e.z});
        if (r0 == r1) key = nullptr;
    } else {
        edit.label = "Scale " + target->GetName();
        key = "scale";
        after = engine::DumpJson(engine::Json{s1.x, s1.y, s1.z});
        if (s0 == s1) key = nullptr;
    }
    drag_.reset();
    // A null key means the pose is what it was, as after a click on a handle without a drag, so no
    // edit is added and the edits that could be redone are kept.
    if (!key) return;
    if (source) {
        // The old value is read from the document now, before Commit overwrites it. An object
        // without a source gets an edit with no file changes, which can still be undone in the
        // live scene.
        const std::string pointer = source->pose.Pointer() + "/" + key;
        edit.changes.push_back({source->pose.file, pointer, FileValue(source->pose.file, pointer), after});
    }
    // Both closures set the whole pose and do nothing once the object has gone. After a rebuild
    // that is the normal case, and Undo and Redo reach the new objects through ApplyEverywhere.
    edit.undoLive = [ref, p0, r0, s0] {
        if (!ref) return;
        ref->GetTransform()->SetLocalPosition(p0);
        ref->GetTransform()->SetLocalRotation(r0);
        ref->GetTransform()->SetLocalScale(s0);
    };
    edit.redoLive = [ref, p1, r1, s1] {
        if (!ref) return;
        ref->GetTransform()->SetLocalPosition(p1);
        ref->GetTransform()->SetLocalRotation(r1);
        ref->GetTransform()->SetLocalScale(s1);
    };
    // The object already has its new pose, as Push expects; what is left is to write the file
    // side.
    Commit(std::move(edit));
}

// Draws over the picture, into the current window's draw list, so it must be called between
// CentralView's Begin and End. The clip rectangle keeps labels and handles from running over the
// tabs and panels.
void Editor::DrawHandles(glm::vec2 origin) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(Im(origin), Im(origin + glm::vec2(viewRect_.z, viewRect_.w)), true);
    const auto at = [&](glm::vec3 world) { return Im(origin + view_->ToView(world)); };
    // Labels: every object that carries a typed component on a collider (a slot, a piece), by
    // its name and type, read through the reflection.
    for (const auto& goPtr : world_->Objects()) {
        engine::GameObject& go = *goPtr;
        if (go.IsDestroyed() || !go.ActiveInHierarchy()) continue;
        for (const auto& c : go.Components()) {
            const engine::FieldInfo* f = c->GetType().FindField("type");
            if (!f || f->type->kind != engine::FieldKind::Enum || !f->type->HasEnumNames()) continue;
            // A number that has no name in the enum is shown as "?". The break below keeps it to
            // one label per object, from the first component that has such a field.
            const char* name = f->type->EnumNameOf(engine::GetInteger(*f->type, f->Address(*c)));
            const std::string text = go.GetName() + "  " + (name ? name : "?");
            const ImVec2 p = at(go.GetTransform()->Position());
            const ImVec2 size = ImGui::CalcTextSize(text.c_str());
            draw->AddRectFilled({p.x - size.x / 2 - 4, p.y - 26},
                                {p.x + size.x / 2 + 4, p.y - 26 + size.y + 4}, IM_COL32(20, 22, 26, 200), 3);
            draw->AddText({p.x - size.x / 2, p.y - 24}, IM_COL32(255, 236, 150, 255), text.c_str());
            break;
        }
    }
    // The screen-space gizmos (the capture frame), laid on the game camera's rectangle.
    if (const engine::Camera* game = engine::Camera::Main()) {
        const float sw = static_cast<float>(engine::Screen::Width()),
                    sh = static_cast<float>(engine::Screen::Height());
        // These quads were gathered at the end of the frame before, with the same screen size that
        // is read here, so dividing by it fits them.
        for (const engine::GuiQuad& q : engine::Gui::Quads()) {
            ImVec2 corners[4];
            for (int i = 0; i < 4; ++i) {
                // From pixels counted from the top to a fraction counted from the bottom: on a
                // screen 600 high, y = 150 becomes 0.75. The point is then placed on the game
                // camera's near plane and projected again through the scene view.
                const glm::vec3 viewport{q.corners[static_cast<size_t>(i)].x / sw,
                                         1 - q.corners[static_cast<size_t>(i)].y / sh, game->nearClipPlane};
                corners[i] = at(game->ViewportToWorldPoint(viewport));
            }
            draw->AddQuadFilled(corners[0], corners[1], corners[2], corners[3],
                                ImGui::ColorConvertFloat4ToU32({q.tint.r, q.tint.g, q.tint.b, q.tint.a}));
        }
    }
    engine::GameObject* go = selected_.Get();
    if (go && mode_ == Mode::Edit) {
        const engine::Transform* t = go->GetTransform();
        const glm::vec2 o = view_->ToView(t->Position());
        for (int axis = 0; axis < 3; ++axis) {
            glm::vec3 dir{0.0f};
            dir[axis] = 1;
            const glm::vec3 worldDir = tool_ == Tool::Move && localHandles_ && t->Parent()
                                           ? glm::normalize(t->Parent()->TransformDirection(dir))
                                       : tool_ == Tool::Move && !localHandles_ ? dir
                                                                               : t->Rotation() * dir;
            // The axis being dragged is highlighted and the other two keep their colours.
            const ImU32 color = drag_ && drag_->axis == axis ? AXIS_HOT : AXIS_COLORS[axis];
            if (tool_ == Tool::Rotate) {
                const float unitsPerPixel = view_->Height() / std::max(1.0f, view_->Size().y);
                const float radius = HANDLE_PIXELS * 0.8f * unitsPerPixel;
                const glm::vec3 u = glm::normalize(glm::cross(
                    worldDir, std::abs(worldDir.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0)));
                const glm::vec3 v = glm::cross(worldDir, u);
                // Holds the ring's points without repeating the first; the closed flag on the
                // polyline draws the last chord.
                ImVec2 points[static_cast<int>(RING_SEGMENTS)];
                for (int s = 0; s < static_cast<int>(RING_SEGMENTS); ++s) {
                    const float a = static_cast<float>(s) / RING_SEGMENTS * 6.2831853f;
                    points[s] = at(t->Position() + (u * std::cos(a) + v * std::sin(a)) * radius);
                }
                draw->AddPolyline(points, static_cast<int>(RING_SEGMENTS), color, ImDrawFlags_Closed, 2.5f);
                continue;
            }
            // One unit along the axis gives the direction alone; the line is then drawn 90 pixels
            // long, whatever the zoom.
            const glm::vec2 tip = view_->ToView(t->Position() + worldDir);
            if (glm::length(tip - o) < 1e-3f) continue;
            const glm::vec2 d = glm::normalize(tip - o);
            const glm::vec2 end = o + d * HANDLE_PIXELS;
            draw->AddLine(Im(origin + o), Im(origin + end), color, 3);
            if (tool_ == Tool::Move) {
                // At right angles to the axis on screen, for the arrowhead: 10 pixels wide at its
                // base and 12 long.
                const glm::vec2 n{-d.y, d.x};
                draw->AddTriangleFilled(Im(origin + end + d * 12.0f), Im(origin + end + n * 5.0f),
                                        Im(origin + end - n * 5.0f), color);
            } else {
                draw->AddRectFilled(Im(origin + end - glm::vec2(5)), Im(origin + end + glm::vec2(5)), color);
            }
        }
        // Drawn last so that it covers the point where the three axes meet.
        draw->AddCircleFilled(Im(origin + o), 4, IM_COL32(240, 240, 240, 255));
    }
    draw->PopClipRect();
}

// Renders the view on show into its own framebuffer, then the ImGui windows, one of which displays
// that texture, into the window's. The other view's framebuffer is left as it was.
void Editor::Draw() {
    if (!settings_.drawn || !renderer_) return;
    const int w = std::max(1, static_cast<int>(viewRect_.z)), h = std::max(1, static_cast<int>(viewRect_.w));
    if (showGame_) {
        // Sized here and not when the layout changes, so the picture takes up the size that the
        // last Frame gave the view.
        Target::Ensure(target_->game, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, target_->game.framebuffer);
        renderer_->OnDraw();
    } else {
        Target::Ensure(target_->scene, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, target_->scene.framebuffer);
        renderer_->DrawView(view_->Cam());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The renderer may leave its own viewport and scissor box behind. A scissor box limits glClear
    // too, so it is switched off before the window is cleared.
    glViewport(0, 0, settings_.width, settings_.height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.1f, 0.1f, 0.11f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ImGui::SetCurrentContext(imgui_);
    pass_->Draw(*ImGui::GetDrawData(), settings_.width, settings_.height);
}

// Reads back the window's framebuffer as the last Draw left it, and gives the size through the two
// arguments.
std::vector<unsigned char> Editor::ReadPixels(int& width, int& height) const {
    width = settings_.width;
    height = settings_.height;
    // Without drawing, the result has the same size, four bytes per pixel, all zero, so a caller
    // need not treat it apart: 1280 by 720 gives 3,686,400 bytes.
    if (!settings_.drawn)
        return std::vector<unsigned char>(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return engine::Renderer::ReadFramebuffer(width, height);
}

} // namespace editor
