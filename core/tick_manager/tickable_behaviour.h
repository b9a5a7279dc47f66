#pragma once

#include "core/tick_manager/itickable.h"
#include "platform/object/component.h"
#include "platform/object/ref.h"

namespace Orvel::Core::Runtime::TickManager {

class TickManager;

/// A component ticked by the TickManager instead of having an Update of its own: it
/// registers when enabled and unregisters when disabled (also on its way to destruction).
/// Subclasses override OnTickableUpdated with their per-frame work, and GetId to form a
/// group of their own; every class that keeps GetId shares one group.
class TickableBehaviour : public engine::Component, public ITickable {
    SNAPFIT_OBJECT(TickableBehaviour)
public:
    void SetListIndex(int index) final { listIndex = index; }
    /// Unregisters if registered; otherwise nothing (the manager is not touched).
    virtual void OnTickableDisabled();
    /// Registers with the manager (made from its template resource if the scene has none).
    virtual void OnTickableEnabled();
    void OnTickableUpdated(float /*dt*/) override {}
    /// The same value for every class that does not override it, stable for the run.
    int GetId() override;
    /// The index received when last added; not renumbered when objects before it go.
    int GetListIndex() const { return listIndex; }

    // Registration follows the component's enabled state; subclasses hook the two above.
    void OnEnable() final { OnTickableEnabled(); }
    void OnDisable() final { OnTickableDisabled(); }

protected:
    /// True while registered.
    bool isAdded = false;

private:
    int listIndex = -1;
    /// The manager it registered with: it unregisters from that one, if it is still there.
    engine::Ref<TickManager> manager_;
};

} // namespace Orvel::Core::Runtime::TickManager
