#include "platform/anim/animate_step.h"

#include "platform/log/log.h"
#include "platform/object/component.h"

#include <algorithm>
#include <memory>

namespace engine {
AnimateStep::~AnimateStep() = default;

AnimateStep* AnimateStep::Find(World& world) { return world.GetSystem<AnimateStep>(); }

AnimateStep& AnimateStep::Of(World& world) { return world.Service<AnimateStep>(); }

void AnimateStep::Add(Stage stage, Component& member, Advance advance) {
    auto& list = stages_[static_cast<size_t>(stage)];
    for (const Entry& e : list)
        if (e.member == &member) return;
    list.push_back({&member, advance});
}

void AnimateStep::Remove(Stage stage, Component& member) {
    auto& list = stages_[static_cast<size_t>(stage)];
    // Cleared, not erased: the list may be mid-walk; OnAnimate compacts it.
    for (Entry& e : list)
        if (e.member == &member) {
            e.member = nullptr;
            holes_ = true;
        }
}

size_t AnimateStep::Count(Stage stage) const {
    const auto& list = stages_[static_cast<size_t>(stage)];
    return static_cast<size_t>(
        std::count_if(list.begin(), list.end(), [](const Entry& e) { return e.member; }));
}

void AnimateStep::OnAnimate(float dt) {
    if (walking_) return;
    walking_ = true;
    for (auto& list : stages_) {
        // By index and up to the size at the start: an advance may enable objects (members
        // join at the end, for the next frame) or disable and destroy them (entries go null).
        const size_t n = list.size();
        for (size_t i = 0; i < n; ++i) {
            Entry e = list[i];
            if (e.member == nullptr) continue;
            // A member destroyed by another's event must keep its memory until it returns.
            auto keep = e.member->shared_from_this();
            e.advance(*e.member, dt);
        }
    }
    walking_ = false;
    if (holes_) {
        for (auto& list : stages_) std::erase_if(list, [](const Entry& e) { return e.member == nullptr; });
        holes_ = false;
    }
}

} // namespace engine
