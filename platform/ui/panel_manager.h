#pragma once

#include "platform/object/ref.h"
#include "platform/world/world.h"

#include <deque>
#include <vector>

namespace engine {

class PanelAnimator;

/// Runs the panel animations of a world (in the frame's animation step) and keeps its
/// background queue: copies of one background element, each shown behind a panel that asks
/// for a background (PanelAnimator::useBackground) while that panel is shown.
///
/// A copy is placed just before its panel among the panel's siblings, so it draws under the
/// panel; it is moved under the panel's parent when it is not there already. Copies are taken
/// in turn and go back to the queue as their panel starts hiding. A panel that asks when all
/// copies are out gets none, with a warning.
///
/// One per world, made on first use and added to it as a system.
class PanelManager final : public WorldSystem {
public:
    static constexpr int BACKGROUND_COPIES = 3;

    /// Made by World::Service; the world owns it.
    explicit PanelManager(World& world) : world_(&world) {}
    ~PanelManager() override;
    static PanelManager& Of(World& world);
    static PanelManager* Find(World& world);
    static PanelManager& Get() { return Of(World::Current()); }

    /// Makes BACKGROUND_COPIES hidden copies of `element` under `parent` at once (replacing any
    /// made before). `element` may be a scene object or a template's root.
    void SetBackground(PanelAnimator* element, Transform* parent);
    /// Every copy, shown or not.
    const std::vector<Ref<PanelAnimator>>& BackgroundCopies() const { return copies_; }
    int FreeBackgroundCount() const;
    /// The copy shown behind this panel, or nullptr.
    PanelAnimator* BackgroundOf(const PanelAnimator* panel) const;

    /// Panels whose animation is running.
    int RunningCount() const;

    void OnAnimate(float dt) override;

private:
    friend class PanelAnimator;
    void Run(PanelAnimator* panel);
    void Stop(PanelAnimator* panel);
    void ShowBackground(PanelAnimator* panel, bool instant);
    void HideBackground(PanelAnimator* panel, bool instant);

    struct InUse {
        Ref<PanelAnimator> panel;
        Ref<PanelAnimator> copy;
    };
    std::vector<Ref<PanelAnimator>> running_;
    std::vector<Ref<PanelAnimator>> copies_;
    std::deque<Ref<PanelAnimator>> free_;
    std::vector<InUse> inUse_;
    World* world_;
};

} // namespace engine
