#pragma once

namespace Orvel::Core::Runtime::Pool {

/// Implemented by components that want a pool's Interface notifications.
class IFastPoolItem {
public:
    virtual ~IFastPoolItem() = default;
    /// The object has just been returned to its pool; it is still active, and is
    /// deactivated (which stops its routines) right after.
    virtual void OnFastDestroy() = 0;
    /// The object has just been handed out by a pool: it is active, under its new parent and
    /// at its new pose, so it can start routines here. Sent on every take-out, reused or
    /// freshly cloned; an object that has not yet run a frame also gets its Start after it,
    /// so work done from both places should restart rather than add up.
    virtual void OnFastInstantiate() = 0;

protected:
    IFastPoolItem() = default;
    IFastPoolItem(const IFastPoolItem&) = default;
    IFastPoolItem& operator=(const IFastPoolItem&) = default;
};

} // namespace Orvel::Core::Runtime::Pool
