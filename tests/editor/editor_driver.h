#pragma once

// The editor driven as a person drives it: mouse and key events, frame by frame, through the
// same Frame call the window and a replay feed; headless, on a scratch copy of the game's
// assets.

#include "editor/editor.h"

#include "platform/assets/asset_store.h"
#include "platform/prefs/player_prefs.h"
#include "platform/time/screen.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace editortest {

/// The first level's model, which holds its slots.
inline constexpr const char* PENCILBOX_MODEL = "templates/pencilbox/model.json";

/// A copy of the shipped assets in a folder of the test's own, removed after.
class ScratchAssets {
public:
    ScratchAssets() {
        // A test may hold two copies (one edited, one replayed onto): each its own folder.
        static int made = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("snapfit-editor-" + std::to_string(::getpid()) + "-" + std::to_string(++made) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::copy(std::filesystem::path(SNAPFIT_SOURCE_DIR) / "assets", dir_,
                              std::filesystem::copy_options::recursive);
    }
    ~ScratchAssets() { std::filesystem::remove_all(dir_); }
    ScratchAssets(const ScratchAssets&) = delete;
    ScratchAssets& operator=(const ScratchAssets&) = delete;
    const std::filesystem::path& Dir() const { return dir_; }
    std::string Read(const std::string& file) const;

private:
    std::filesystem::path dir_;
};

class Driver {
public:
    static constexpr int WIDTH = 1280, HEIGHT = 720;

    /// Opens the editor on the assets; `setup` may change its settings first.
    explicit Driver(const std::string& assets,
                    const std::function<void(editor::Editor::Settings&)>& setup = {});
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    editor::Editor& Ed() { return editor_; }

    /// Runs frames with these events in the first (positions from the window's top-left).
    void Frames(int n, std::vector<engine::InputEvent> events = {});
    void MoveTo(glm::vec2 at);
    void Click(glm::vec2 at);
    /// Presses at `from`, moves to `to` in `steps` frames, lets go; Ctrl held throughout if asked.
    void Drag(glm::vec2 from, glm::vec2 to, int steps = 6, bool ctrl = false,
              engine::MouseButton button = engine::MouseButton::Left);
    void Key(engine::Key key, engine::KeyMods mods = engine::KeyMods::None);
    void Type(const std::string& text);
    /// Clicks the middle of a menu, menu entry or button as the editor last laid it out.
    void ClickItem(const std::string& label);
    /// Types `text` into the number field `label` as an author would: Ctrl+click it, select
    /// all, type, Enter.
    void TypeInto(const std::string& label, const std::string& text);
    /// Selects `go` in the hierarchy and drags its move handle along one of its parent's axes
    /// by `units`, Ctrl held so it snaps to tenths.
    void MoveByHandle(engine::GameObject& go, int axis, float units);

    /// The object of this name under `root` (depth first), or nullptr.
    engine::GameObject* Find(const std::string& name) const;
    /// Opens the hierarchy row of `object`'s ancestors and clicks its own row.
    void SelectInHierarchy(engine::GameObject& object);
    /// Window pixels (top-left) of a world point in the scene view.
    glm::vec2 OnScreen(glm::vec3 world);

    /// Every event fed so far, with its frame: what --record would write.
    const std::vector<std::pair<long long, engine::InputEvent>>& Fed() const { return fed_; }

private:
    engine::InputEvent Flip(engine::InputEvent e) const;

    editor::Editor editor_;
    long long frame_ = 0;
    std::vector<std::pair<long long, engine::InputEvent>> fed_;
};

} // namespace editortest
