#pragma once

#include "editor/edit_history.h"
#include "editor/inspector.h"
#include "editor/scene_view.h"
#include "editor/sources.h"

#include "platform/assets/file_watcher.h"
#include "platform/assets/json_document.h"
#include "platform/input/input_events.h"
#include "platform/object/ref.h"
#include "platform/world/world.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ImGuiContext;

namespace engine {
class Renderer;
}

namespace editor {

class ImguiPass;

/// The level author's editor: a world built from the game's scene and level, shown in a scene
/// view with its own camera and gizmos, a hierarchy, an inspector, handles, undo and redo, and
/// the game played in place. It knows the game only through the reflection and the scene.
///
/// A frame: the input goes to the widgets (and, while playing, the game view's touches to the
/// touch layer), the widgets are laid out and acted on, the world steps if it plays, and the
/// scene view's gizmos are gathered. Draw then renders it all with the window's GL context;
/// without one (headless, for tests) the same frames run and nothing is drawn.
class Editor : public InspectorHost, public ChangeSink {
public:
    struct Settings {
        int width = 1280; ///< The window's size in pixels, which the widgets lay out in.
        int height = 720;
        bool drawn = false; ///< A GL context is current: Draw renders.
        std::string scene = "scenes/main.json";
        std::vector<std::string> fontFolders; ///< For the game's labels, as the game's renderer.
        /// The level to open, by number (nothing: the game's own choice).
        std::optional<int> level;
        /// Called once the scene is loaded and before its first frame, on every (re)build, with
        /// the level to open: the program sets the game up for it.
        std::function<void(engine::World&, std::optional<int> level)> afterLoad;
        /// Frames run after a (re)build before editing, so the level's models are made.
        int settleFrames = 30;
        /// Follow the asset folder: a file changed on disk is loaded again within a second and
        /// the level rebuilt from it, or its loader's line shown and the last good state kept.
        bool watch = true;
        /// Told of each changed file taken: `error` empty when it loaded again ("reloaded"),
        /// else the loader's line ("reload_failed").
        std::function<void(const std::string& file, const std::string& error)> onReload;
    };

    enum class Mode { Edit, Play, Pause };

    Editor();
    ~Editor() override;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    /// Builds the world; false with the scene loader's line.
    [[nodiscard]] bool Open(const Settings& settings, std::string& error);
    /// One frame of the editor, with the keyboard and mouse input that came since the last
    /// (positions in the window's pixels from its bottom-left, as the window and replays give them).
    void Frame(const std::vector<engine::InputEvent>& input);
    /// Renders the frame (a GL context must be current).
    void Draw();
    /// The window's pixels as RGBA rows, top row first (after Draw).
    std::vector<unsigned char> ReadPixels(int& width, int& height) const;
    /// The window's size changed.
    void Resize(int width, int height);
    /// The window asks to close (or File > Quit): with unsaved edits the author is asked first
    /// (save and quit, quit without saving, or stay).
    void RequestQuit();
    bool QuitAsked() const { return quit_; }

    // What tests and the program ask.
    engine::World& GetWorld() { return *world_; }
    engine::GameObject* Selected() const { return selected_.Get(); }
    void Select(engine::GameObject* object);
    Mode GetMode() const { return mode_; }
    const std::string& Status() const { return status_; }
    bool StatusIsError() const { return statusError_; }
    /// The loader's line for each edited file that would not load now, by file.
    const std::map<std::string, std::string>& Problems() const { return problems_; }
    /// Files with edits not yet saved, sorted.
    std::vector<std::string> EditedFiles() const;
    SceneView& View() { return *view_; }
    Tool CurrentTool() const { return tool_; }
    const Sources& GetSources() const { return sources_; }
    /// The rectangle of the scene (or game) view in the window: x, y from the top-left, w, h.
    glm::vec4 ViewRect() const { return viewRect_; }
    /// A menu, menu entry or button as last laid out (x, y, w, h), by its label, if it was shown.
    std::optional<glm::vec4> ItemRect(const std::string& label) const;
    /// The hierarchy row of an object as last laid out (x, y, w, h), if it was shown.
    std::optional<glm::vec4> HierarchyRow(const engine::GameObject& object) const;

    bool Save(std::string& error);
    bool Undo();
    bool Redo();
    void Play();
    void Pause();
    void Step();
    void Stop();

    // InspectorHost
    void Commit(Edit edit) override;
    const ObjectSource* SourceOf(const engine::GameObject& object) const override {
        return sources_.Find(object);
    }
    std::optional<std::string> FileValue(const std::string& file, const std::string& pointer) const override;
    std::vector<engine::GameObject*> SceneObjects() const override;
    const std::vector<std::string>& AssetFiles() const override;
    void MarkItem(const std::string& label) override { Mark(label); }
    void Refuse(const std::string& why) override { SetStatus(why, true); }
    // ChangeSink
    bool Apply(const std::string& file, const std::string& pointer, const std::optional<std::string>& value,
               std::string& error) override;

private:
    struct HandleDrag;
    /// (Re)builds the world from the scene and the edited files, then runs `settleFrames`.
    bool Build(std::string& error, int settleFrames);
    void Teardown();
    void OnInstantiate(const engine::GameObject& original, engine::GameObject& clone);
    void FeedInput(const std::vector<engine::InputEvent>& input);
    void Shortcuts();
    void MenuBar();
    void HierarchyPanel(float top, float height);
    void HierarchyNode(engine::GameObject& object);
    void InspectorPanel(float top, float height);
    void CentralView(float left, float top, float width, float height);
    void StatusBar();
    void CreationPopups();
    void QuitPopup();
    /// Notes the last widget's rectangle under its label (ItemRect).
    void Mark(const std::string& label);
    void CreateLevel(const std::string& name);
    /// Files changed on disk: loaded again, and the world rebuilt from them.
    void TakeChanges(const std::vector<std::string>& changed);
    /// Build, with the selection kept (the object of the same file entry in the new world).
    bool Rebuild(std::string& error, int settleFrames);
    void CreateAsset(const std::string& menuPath, const std::string& folder, const std::string& name);
    void SceneViewInput(glm::vec2 origin, bool hovered);
    void GameViewInput(glm::vec2 origin, bool hovered);
    void DrawHandles(glm::vec2 origin);
    void GatherGizmos();
    void FrameSelection();
    void SetStatus(std::string text, bool error = false);
    /// Runs the loader's checks on a file's edited text; its line is kept until an edit mends it.
    void CheckFile(const std::string& file);
    /// A file's value at a pointer to every live object that came from that entry.
    void ApplyEverywhere(const std::string& file, const std::string& pointer,
                         const std::optional<std::string>& value);
    /// Applies the pending edits of every file to the objects under `root` that came from them.
    void ApplyPending(engine::GameObject& root);
    /// One file value to the live objects that came from that entry; false when the pointer
    /// names nothing the editor can set in place.
    bool ApplyToObject(engine::GameObject& object, const ObjectSource& source, const std::string& file,
                       const std::string& pointer, const std::optional<std::string>& value);

    Settings settings_;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<SceneView> view_;
    Sources sources_;
    EditHistory history_{*this};
    Inspector inspector_;
    engine::Ref<engine::GameObject> selected_;
    Mode mode_ = Mode::Edit;
    bool stepOnce_ = false;
    Tool tool_ = Tool::Move;
    bool localHandles_ = true;
    bool showGame_ = false; ///< The central view shows the game (while playing) instead of the scene.
    bool quit_ = false;
    bool askQuit_ = false;
    std::string status_;
    bool statusError_ = false;

    /// The edits of each file since it was read or saved, in order: what Save writes.
    struct Pending {
        std::string pointer;
        std::optional<std::string> value; ///< JSON text; nothing: the key is taken out.
    };
    std::map<std::string, std::vector<Pending>> pending_;
    /// The loader's line for each edited file that would not load as it stands.
    std::map<std::string, std::string> problems_;

    /// Each file read for an edit, as its author wrote it, with the edits so far; and its
    /// text as read (or last saved), so a file whose edits are all undone is unedited again.
    mutable std::map<std::string, engine::JsonDocument> docs_;
    mutable std::map<std::string, std::string> original_;
    engine::JsonDocument* Doc(const std::string& file) const;
    mutable std::vector<std::string> assetFiles_;
    mutable bool assetFilesRead_ = false;

    // Input as the scene view and the game view read it.
    glm::vec2 mouse_{0.0f}, lastMouse_{0.0f};
    bool buttons_[3] = {false, false, false};
    engine::KeyMods mods_ = engine::KeyMods::None;
    float wheel_ = 0;
    std::vector<std::string> keysPressed_;
    bool gameFingerDown_ = false;

    std::unique_ptr<HandleDrag> drag_;
    glm::vec4 viewRect_{0.0f};
    std::map<const engine::GameObject*, glm::vec4> rows_;
    std::map<std::string, glm::vec4> items_;
    std::unique_ptr<engine::FileWatcher> watcher_;
    long long frames_ = 0; ///< The editor's own clock, a frame a sixtieth of a second.
    std::optional<int> level_;
    // The creation popups' state: which is open, and their fields.
    std::string creating_; ///< A menu path, "level", or empty.
    char createFolder_[128] = {};
    char createName_[128] = {};

    ImGuiContext* imgui_ = nullptr;
    std::unique_ptr<ImguiPass> pass_;
    std::unique_ptr<engine::Renderer> renderer_;
    struct Target;
    std::unique_ptr<Target> target_;
};

} // namespace editor
