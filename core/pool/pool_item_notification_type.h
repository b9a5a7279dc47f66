#pragma once

#include "platform/object/enum_traits.h"

#include <cstdint>

namespace Orvel::Core::Runtime::Pool {

/// How a pool tells an object that it was handed out (OnFastInstantiate) or returned
/// (OnFastDestroy).
enum class PoolItemNotificationType : int32_t {
    /// Nothing is sent.
    None = 0,
    /// IFastPoolItem is called on the components of the object itself (not its children).
    Interface = 1,
    /// The by-name message goes to the components of the object itself.
    SendMessage = 2,
    /// The by-name message goes to the components of the object and of all its descendants.
    BroadcastMessage = 3,
};

} // namespace Orvel::Core::Runtime::Pool

SNAPFIT_ENUM(Orvel::Core::Runtime::Pool::PoolItemNotificationType,
             {"None", Orvel::Core::Runtime::Pool::PoolItemNotificationType::None},
             {"Interface", Orvel::Core::Runtime::Pool::PoolItemNotificationType::Interface},
             {"SendMessage", Orvel::Core::Runtime::Pool::PoolItemNotificationType::SendMessage},
             {"BroadcastMessage", Orvel::Core::Runtime::Pool::PoolItemNotificationType::BroadcastMessage});
