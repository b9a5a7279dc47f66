#pragma once

// --watch: the running game follows the asset folder. A file changed on disk is loaded again
// within a second of game time, with whatever was loaded from it; if that loads, the running
// level is rebuilt from it (a level's template or data: the level again at its number; the
// main scene or what only it uses: the scene again, at the same level), else the loader's
// line is logged and shown in a banner over the game, and the last good state plays on.

#include "app/game_watch.h"
#include "platform/assets/file_watcher.h"
#include "platform/object/ref.h"

#include <map>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class RectTransform;
class Text;
class World;
} // namespace engine

namespace snapfit {

class LiveReload {
public:
    /// Watches the asset store's folder from now, for a world running `mainScene`.
    LiveReload(engine::World& world, std::string mainScene);
    LiveReload(const LiveReload&) = delete;
    LiveReload& operator=(const LiveReload&) = delete;

    /// Listeners hear OnReloaded and OnReloadFailed; they must outlive this.
    void AddListener(WatchListener* listener) { listeners_.push_back(listener); }
    /// Call between frames: looks at the folder once a second of game time, and reloads and
    /// rebuilds there and then (a scene load happens at once between frames).
    void AfterFrame();
    /// Looks at the folder now, whatever the clock says.
    void LookNow();

    /// The line the banner shows (the newest failure of a file still failing); empty when
    /// every changed file loads.
    std::string BannerText() const;
    /// How often the folder is looked at, in seconds of game time: twice a second, so that a
    /// change is in the rebuilt level (a few frames more) within a second.
    static constexpr double INTERVAL = 0.5;

private:
    void Take(const std::vector<std::string>& changed);
    void RestartScene();
    void RebuildLevel(const std::string& gameDataPath);
    void ShowBanner();

    engine::World& world_;
    std::string mainScene_;
    engine::FileWatcher watcher_;
    std::vector<WatchListener*> listeners_;
    /// Files whose last change did not load, with the line saying why, newest last.
    std::vector<std::pair<std::string, std::string>> failing_;
    engine::Ref<engine::GameObject> banner_;
    engine::Ref<engine::RectTransform> bannerPanel_;
    engine::Ref<engine::Text> bannerText_;
};

} // namespace snapfit
