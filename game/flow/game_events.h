#pragma once

#include "core/event_manager/event_manager.h"
#include "game/data/object_type.h"

/// The outcome of one drop, raised a quarter of a second after each lift of the finger.
class MatchSuccessEvent final : public Orvel::Core::Runtime::EventManager::GameEvent {
public:
    /// The type of the slot the piece went into; None when nothing matched.
    ObjectType Type = ObjectType::None;
    /// True when the piece went into a slot of its own type.
    bool IsSuccess = false;
};

/// Raised once at the end of each win sequence.
class FinishGameEvent final : public Orvel::Core::Runtime::EventManager::GameEvent {};
