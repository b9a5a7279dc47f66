/*
 * Advances the running panels of a world and lends background copies to panels that ask.
 * PanelAnimator adds and removes itself through Run and Stop, and OnAnimate moves each listed
 * panel on. A copy is itself a PanelAnimator, so its own Show and Hide come back through the same
 * running list. Each lent copy leaves the free queue and is paired with its panel until
 * HideBackground returns it.
 */
#include "platform/ui/panel_manager.h"

#include "platform/log/log.h"
#include "platform/object/game_object.h"
#include "platform/ui/panel_animator.h"

#include <algorithm>
#include <memory>

namespace engine {
PanelManager::~PanelManager() = default;

PanelManager* PanelManager::Find(World& world) { return world.GetSystem<PanelManager>(); }

PanelManager& PanelManager::Of(World& world) { return world.Service<PanelManager>(); }

// The queues are cleared along with the old copies, so a panel shown at this moment loses its
// background and asks again only at its next Show. An element that is not live just removes the
// copies.
void PanelManager::SetBackground(PanelAnimator* element, Transform* parent) {
    for (auto& old : copies_)
        if (old) world_->Destroy(old->GetGameObject());
    copies_.clear();
    free_.clear();
    inUse_.clear();
    if (!IsLive(element)) return;
    for (int i = 0; i < BACKGROUND_COPIES; ++i) {
        GameObject* go = world_->Instantiate(*element->GetGameObject(), parent);
        auto* copy = go ? go->GetComponent<PanelAnimator>() : nullptr;
        if (copy == nullptr) continue;
        // Otherwise showing a copy would make it ask for a background of its own.
        copy->useBackground = false;
        copy->Hide(true);
        copies_.emplace_back(copy);
        free_.emplace_back(copy);
    }
}

int PanelManager::FreeBackgroundCount() const {
    return static_cast<int>(
        std::count_if(free_.begin(), free_.end(), [](const Ref<PanelAnimator>& c) { return c; }));
}

PanelAnimator* PanelManager::BackgroundOf(const PanelAnimator* panel) const {
    for (const InUse& u : inUse_)
        if (u.panel.Get() == panel) return u.copy.Get();
    return nullptr;
}

// Checks the state too, because a finished panel stays listed until the end of OnAnimate.
int PanelManager::RunningCount() const {
    return static_cast<int>(std::count_if(running_.begin(), running_.end(),
                                          [](const Ref<PanelAnimator>& p) { return p && p->IsAnimating(); }));
}

// A panel restarted by its own finish notification is still listed; a second entry would advance
// it twice a frame.
void PanelManager::Run(PanelAnimator* panel) {
    for (auto& p : running_)
        if (p.Get() == panel) return;
    running_.emplace_back(panel);
}

// Also drops references whose panel is gone.
void PanelManager::Stop(PanelAnimator* panel) {
    std::erase_if(running_, [panel](const Ref<PanelAnimator>& p) { return p.Raw() == panel || !p; });
}

void PanelManager::ShowBackground(PanelAnimator* panel, bool instant) {
    if (BackgroundOf(panel) != nullptr) return;
    while (!free_.empty() && !free_.front()) free_.pop_front();
    if (free_.empty()) {
        Log::Warning("PanelManager: no free background for \"" + panel->GetGameObject()->GetName() + "\"");
        return;
    }
    // Taken from the front and returned at the back, so the copy that has rested longest goes
    // first and a recent one has time to fade out.
    PanelAnimator* copy = free_.front().Get();
    free_.pop_front();
    inUse_.push_back({panel, copy});
    Transform* ct = copy->GetTransform();
    Transform* pt = panel->GetTransform();
    if (Transform* parent = pt->Parent()) {
        if (ct->Parent() != parent) ct->SetParent(parent, false);
        // Just before the panel, so it draws under it.
        int at = pt->GetSiblingIndex();
        // Taking the copy out shifts later siblings down by one. With the copy at 0 and the panel
        // at 2, the panel slides to 1, so the copy goes to 1, directly before it.
        if (ct->GetSiblingIndex() < at) --at;
        ct->SetSiblingIndex(at);
    }
    copy->Show(instant);
}

void PanelManager::HideBackground(PanelAnimator* panel, bool instant) {
    for (auto it = inUse_.begin(); it != inUse_.end(); ++it) {
        if (it->panel.Raw() != panel) continue;
        // Held by value, since the erase destroys the entry. The pairing is gone before Hide runs,
        // so listeners of the copy see it as free.
        Ref<PanelAnimator> copy = it->copy;
        inUse_.erase(it);
        if (copy) {
            // Back in the queue at once: a copy taken again while it fades out turns around.
            free_.push_back(copy);
            copy->Hide(instant);
        }
        return;
    }
}

void PanelManager::OnAnimate(float dt) {
    // A snapshot: finishing notifications may show or hide panels. A panel started by them
    // first advances next frame; one stopped by them is not advanced further.
    const auto snapshot = running_;
    for (const auto& ref : snapshot) {
        PanelAnimator* p = ref.Get();
        if (p == nullptr) continue;
        const bool stillRunning = std::any_of(running_.begin(), running_.end(),
                                              [p](const Ref<PanelAnimator>& r) { return r.Get() == p; });
        // A panel its own finish notification started again is animating again: keep it.
        if (stillRunning) p->Advance(dt);
    }
    // Judged by state rather than by the result of Advance, which is false even when a finish
    // listener has started the panel again.
    std::erase_if(running_, [](const Ref<PanelAnimator>& p) { return !p || !p->IsAnimating(); });
}

} // namespace engine
