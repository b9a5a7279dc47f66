#pragma once

namespace Orvel::Core::Runtime::TickManager {

/// An object ticked by the TickManager once per frame, filed under its group id.
class ITickable {
public:
    virtual ~ITickable() = default;
    /// The group the object is filed under; must not change while it is registered.
    virtual int GetId() = 0;
    /// The per-frame call; dt is the frame time in seconds.
    virtual void OnTickableUpdated(float dt) = 0;
    /// The position the object received in its group's list when it was added.
    virtual void SetListIndex(int index) = 0;

protected:
    ITickable() = default;
    ITickable(const ITickable&) = default;
    ITickable& operator=(const ITickable&) = default;
};

} // namespace Orvel::Core::Runtime::TickManager
