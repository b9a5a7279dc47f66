#pragma once

#include "platform/world/world.h"

#include <array>
#include <cstddef>
#include <vector>

namespace engine {

class Component;

/// The frame's animation step (step 4 of the frame): animators advance and fire their events,
/// then particle systems advance. One per world; nobody adds it by hand.
///
/// How a world gets it: a component that takes part asks for the step of its world when it is
/// enabled (`AnimateStep::Of`). The first such request makes the step and adds it to that world
/// as a WorldSystem; later requests in the same world get the same one. The step is kept
/// in this module's own storage and is replaced when a new world starts (only one world exists
/// at a time), so a world never holds a step that has gone away.
///
/// Members join while enabled: they add themselves in OnEnable and leave in OnDisable, which
/// the engine also runs before a destroy, so while its world runs the step never holds a freed
/// component. (A world torn down without hooks leaves its step stale; no frame walks it again.)
class AnimateStep final : public WorldSystem {
public:
    /// Stages run in this order; within a stage, members run in the order they joined.
    enum class Stage { Animators, Particles };
    using Advance = void (*)(Component& member, float dt);

    /// Made by World::Service; the world owns it.
    explicit AnimateStep(World&) {}
    ~AnimateStep() override;

    /// The step of this world, made and added to it on first use.
    static AnimateStep& Of(World& world);
    /// The step of this world if one was made, else nullptr.
    static AnimateStep* Find(World& world);

    /// Safe from inside a member's advance: a member added then waits for the next frame.
    void Add(Stage stage, Component& member, Advance advance);
    /// Safe from inside a member's advance, the member's own included.
    void Remove(Stage stage, Component& member);
    size_t Count(Stage stage) const;

    void OnAnimate(float dt) override;

private:
    struct Entry {
        Component* member;
        Advance advance;
    };
    static constexpr size_t STAGES = 2;
    std::array<std::vector<Entry>, STAGES> stages_;
    bool walking_ = false;
    bool holes_ = false;
};

} // namespace engine
