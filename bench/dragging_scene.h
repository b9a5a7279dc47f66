#pragma once

// The main scene with its first level loaded and a card's piece held under a finger, which a
// frame moves along a small circle as a dragging player would: the frame the benchmarks time.

#include "game/ui/ui_main_manager.h"
#include "platform/assets/asset_store.h"
#include "platform/input/touch.h"
#include "platform/log/log.h"
#include "platform/object/game_object.h"
#include "platform/physics/collider.h"
#include "platform/prefs/player_prefs.h"
#include "platform/time/screen.h"
#include "platform/ui/rect_transform.h"
#include "platform/world/world.h"

#include <cmath>
#include <memory>
#include <vector>

namespace bench {

inline constexpr float FRAME = 1.0f / 60.0f;

/// See the top of this file.
struct DraggingScene {
    /// `scale` > 1 adds copies of every root object that holds colliders (the level's models)
    /// until the world holds about `scale` times the objects it had.
    /// The screen is `width` x `height` pixels at a phone's 420 dpi.
    explicit DraggingScene(int scale = 1, int width = 1080, int height = 1920) {
        engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
        engine::Screen::Set(width, height, 420);
        engine::AssetStore::Get().SetRoot(SNAPFIT_DEFAULT_ASSETS);
        engine::PlayerPrefs::Open("");
        world = std::make_unique<engine::World>();
        if (!world->LoadScene("scenes/main.json")) return;
        for (int i = 0; i < 60; ++i) world->Step(FRAME);
        if (scale > 1 && !Grow(scale)) return;
        auto panels = UIMainManager::Instance()->bottomPannel->sss->Panels();
        if (panels.empty()) return;
        auto c = panels.front()->GetComponent<engine::RectTransform>()->GetWorldCorners();
        from = glm::vec2((c[0] + c[2]) / 2.0f);
        engine::Touch::Get().Down(0, from);
        world->Step(FRAME);
        ready = true;
    }
    bool Grow(int scale) {
        const size_t target = world->Objects().size() * static_cast<size_t>(scale);
        std::vector<engine::GameObject*> models;
        for (const auto& go : world->Objects())
            if (!go->GetTransform()->Parent() && !go->GetComponentsInChildren<engine::Collider>().empty())
                models.push_back(go.get());
        if (models.empty()) return false;
        for (int copy = 1; world->Objects().size() < target; ++copy)
            for (engine::GameObject* m : models) {
                const glm::vec3 at =
                    m->GetTransform()->Position() + glm::vec3(6.0f * static_cast<float>(copy), 0, 0);
                engine::Instantiate(*m, at, m->GetTransform()->Rotation());
            }
        return true;
    }
    /// Moves the held finger along a small circle, as a dragging player would.
    void Frame() {
        const float a = static_cast<float>(step++) * 0.1f;
        engine::Touch::Get().Move(0, from + glm::vec2(std::cos(a), std::sin(a)) * 200.0f + glm::vec2(0, 500));
        world->Step(FRAME);
    }
    std::unique_ptr<engine::World> world;
    glm::vec2 from{0.0f};
    int step = 0;
    bool ready = false;
};

} // namespace bench
