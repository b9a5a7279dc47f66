#include "app/live_reload.h"

#include "game/data/game_data.h"
#include "game/flow/game_controller.h"
#include "game/flow/game_manager.h"
#include "platform/assets/asset_store.h"
#include "platform/log/log.h"
#include "platform/object/reflect.h"
#include "platform/time/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/world/world.h"

#include <algorithm>
#include <sstream>

namespace snapfit {
namespace {

/// The kinds of file the asset store loads; anything else in the folder is not the game's.
bool IsAsset(const std::string& path) {
    for (const char* ext : {".json", ".png", ".ogg", ".wav"}) {
        const std::string e = ext;
        if (path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

bool Holds(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The banner: at the top of the screen, over everything, in the canvas's reference units.
constexpr int BANNER_ORDER = 30000;
constexpr float BANNER_FONT = 32;
constexpr float BANNER_LINE = 40;
constexpr size_t BANNER_COLUMNS = 56;
constexpr size_t BANNER_LINES = 6;

/// The line broken at spaces into lines of at most BANNER_COLUMNS, the last of BANNER_LINES
/// cut short (the log has it whole).
std::string Wrapped(const std::string& line) {
    std::vector<std::string> lines{""};
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        while (word.size() > BANNER_COLUMNS) {
            if (!lines.back().empty()) lines.emplace_back();
            lines.back() = word.substr(0, BANNER_COLUMNS);
            word.erase(0, BANNER_COLUMNS);
            lines.emplace_back();
        }
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > BANNER_COLUMNS)
            lines.emplace_back();
        lines.back() += (lines.back().empty() ? "" : " ") + word;
    }
    if (lines.back().empty() && lines.size() > 1) lines.pop_back();
    if (lines.size() > BANNER_LINES) {
        lines.resize(BANNER_LINES);
        lines.back() += " ...";
    }
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

} // namespace

LiveReload::LiveReload(engine::World& world, std::string mainScene)
    : world_(world), mainScene_(std::move(mainScene)),
      watcher_(engine::AssetStore::Get().Root(), engine::Time::Now(), INTERVAL) {}

void LiveReload::AfterFrame() {
    const std::vector<std::string> changed = watcher_.Poll(engine::Time::Now());
    if (!changed.empty()) Take(changed);
}

void LiveReload::LookNow() {
    const std::vector<std::string> changed = watcher_.Look();
    if (!changed.empty()) Take(changed);
}

std::string LiveReload::BannerText() const {
    return failing_.empty() ? std::string() : failing_.back().second;
}

void LiveReload::Take(const std::vector<std::string>& changed) {
    engine::AssetStore& store = engine::AssetStore::Get();
    const GameManager* gm = GameManager::Instance();
    const std::string gameDataPath = gm && gm->gameData ? engine::AssetPathOf(gm->gameData.Get()) : "";
    bool scene = false, level = false;
    // One file at a time, each read as it is on disk now: a file that names a new one finds
    // it there, and one bad file does not hold back the others.
    for (const std::string& file : changed) {
        if (!IsAsset(file)) continue;
        std::vector<std::string> reloaded;
        std::string error;
        const bool ok = store.Reload({file}, reloaded, error);
        std::erase_if(failing_, [&](const auto& f) { return f.first == file; });
        if (!ok) {
            engine::Log::Error(error);
            failing_.emplace_back(file, error);
            for (WatchListener* l : listeners_) l->OnReloadFailed(file, error);
            continue;
        }
        if (reloaded.empty()) continue; // a file nothing used went away
        engine::Log::Info("reloaded " + file);
        for (WatchListener* l : listeners_) l->OnReloaded(file);
        // The scene itself, or something only the scene uses: the scene again. What the
        // level data reaches: the level again.
        if (file == mainScene_ || (!Holds(reloaded, gameDataPath) && Holds(reloaded, mainScene_)))
            scene = true;
        else if (!gameDataPath.empty() && Holds(reloaded, gameDataPath))
            level = true;
    }
    ShowBanner();
    if (scene)
        RestartScene();
    else if (level)
        RebuildLevel(gameDataPath);
}

void LiveReload::RestartScene() {
    GameManager* gm = GameManager::Instance();
    const int number = gm && gm->PlayerProfile ? gm->PlayerProfile->GameLevel : -1;
    // Between frames the load happens now; the new scene's manager reads the saved number,
    // and is given the one being played, as a start with --level is.
    if (!world_.LoadScene(mainScene_)) {
        engine::Log::Error(world_.LastLoadError());
        return;
    }
    if (number < 0) return;
    if (GameManager* now = GameManager::Instance(); now && now->PlayerProfile)
        now->PlayerProfile->GameLevel = number;
}

void LiveReload::RebuildLevel(const std::string& gameDataPath) {
    GameManager* gm = GameManager::Instance();
    engine::LoadContext ctx;
    auto* data = engine::As<GameData>(engine::AssetStore::Get().Load(gameDataPath, ctx).get());
    GameController* gc = GameController::Instance();
    if (!gm || !data || !gc) return;
    gm->gameData = data;
    gc->LoadLevel();
}

void LiveReload::ShowBanner() {
    const std::string line = BannerText();
    if (line.empty()) {
        if (banner_) world_.Destroy(banner_.Get());
        banner_ = nullptr;
        return;
    }
    if (!banner_) {
        // Its own canvas over every other, kept across the scene's reloads; it takes no presses.
        engine::GameObject* root = world_.CreateGameObject("ReloadBanner");
        world_.DontDestroyOnLoad(root);
        root->AddComponent<engine::Canvas>()->sortingOrder = BANNER_ORDER;
        engine::GameObject* panel = world_.CreateGameObject("Panel", root->GetTransform());
        auto* rect = panel->AddComponent<engine::RectTransform>();
        rect->SetAnchorMin({0, 1});
        rect->SetAnchorMax({1, 1});
        rect->SetPivot({0.5f, 1});
        auto* back = panel->AddComponent<engine::Image>();
        back->SetColor({0.55f, 0.08f, 0.08f, 0.92f});
        back->raycastTarget = false;
        engine::GameObject* message = world_.CreateGameObject("Message", panel->GetTransform());
        auto* textRect = message->AddComponent<engine::RectTransform>();
        textRect->SetAnchorMin({0, 0});
        textRect->SetAnchorMax({1, 1});
        textRect->SetOffsetMin({24, 12});
        textRect->SetOffsetMax({-24, -12});
        auto* text = message->AddComponent<engine::Text>();
        text->SetFontSize(BANNER_FONT);
        text->SetAlignment(engine::TextAnchor::UpperLeft);
        text->SetColor({1, 1, 1, 1});
        text->raycastTarget = false;
        banner_ = root;
        bannerPanel_ = rect;
        bannerText_ = text;
    }
    const std::string wrapped = Wrapped(line);
    const auto lines = static_cast<float>(1 + std::count(wrapped.begin(), wrapped.end(), '\n'));
    bannerText_->SetText(wrapped);
    bannerPanel_->SetSizeDelta({0, lines * BANNER_LINE + 24});
}

} // namespace snapfit
