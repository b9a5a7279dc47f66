#pragma once

#include "core/singleton/singleton.h"
#include "core/tick_manager/itickable.h"

#include <unordered_map>
#include <vector>

namespace Orvel::Core::Runtime::TickManager {

/// One per-frame hook for many small objects: every registered ITickable gets
/// OnTickableUpdated(dt) once a frame, group by group in the order each group id was first
/// registered, and within a group in the order the objects were added.
///
/// The lists are walked live, by index, with their lengths read before each step, and no
/// copy is taken (so a dispatch allocates nothing). Hence, during a dispatch: an object
/// added to the group being walked or to a later one, or to a new group, is ticked in the
/// same frame; an object removed from the group being walked at or before the current
/// position makes the object that moves into that position miss this frame's tick.
///
/// Registered objects are held by plain pointer and must be removed before they go;
/// TickableBehaviour does that when it is disabled. Group ids are never dropped: an emptied
/// group keeps its place in the dispatch order.
///
/// The instance is kept across scene loads and, when a tickable needs it and the scene has
/// none, is made from the template resource "UpdateManager".
class TickManager final : public Orvel::Core::Runtime::Singleton::Singleton<TickManager> {
    SNAPFIT_OBJECT(TickManager)
public:
    static inline const Orvel::Core::Runtime::Singleton::SingletonAttribute SINGLETON_ATTRIBUTE{
        "UpdateManager", true};
    /// Set up and dispatching ahead of every component with the default order.
    static constexpr int EXECUTION_ORDER = -4997;

    using TickableList = std::vector<ITickable*>;

    /// The instance; when there is none yet, the lookup runs now (the scene's manager, or one
    /// made from "UpdateManager"). Instance() itself never searches or creates.
    static TickManager* RequireInstance();

    /// For each group id ever registered, its objects in the order they were added.
    const std::unordered_map<int, TickableList>& TickableDict() const { return tickableDict_; }

    /// Sizes the tables. They exist from construction, so an object registered before this
    /// manager's own creation step (an instantiation that enables a tickable first) stays.
    void Init() override;
    /// Appends the object to its group (no check for one already there) and tells it its index.
    void AddTickable(ITickable* tickable);
    /// Removes the object's first occurrence from its group; the ones after it move up.
    /// An object or a group that is not registered changes nothing.
    void RemoveTickable(ITickable* tickable);

    /// The dispatch.
    void Update() override;

private:
    std::unordered_map<int, TickableList> tickableDict_;
    std::vector<int> keyList;
    /// keyList's lists, in its order: the dispatch walks them without a lookup per group.
    std::vector<TickableList*> keyLists_;
};

} // namespace Orvel::Core::Runtime::TickManager
