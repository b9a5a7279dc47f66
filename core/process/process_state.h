#pragma once

#include "platform/object/enum_traits.h"

#include <cstdint>

namespace Orvel::Core::Runtime::Process {

/// Where a process stands. A process is ended by its manager once it reports TERMINATED
/// (normal end: follow-ups launched) or CANCELLED (abandoned: follow-ups dropped).
enum class ProcessState : int32_t { CREATED = 0, STARTED = 1, TERMINATED = 2, CANCELLED = 3 };

} // namespace Orvel::Core::Runtime::Process

SNAPFIT_ENUM(Orvel::Core::Runtime::Process::ProcessState,
             {"CREATED", Orvel::Core::Runtime::Process::ProcessState::CREATED},
             {"STARTED", Orvel::Core::Runtime::Process::ProcessState::STARTED},
             {"TERMINATED", Orvel::Core::Runtime::Process::ProcessState::TERMINATED},
             {"CANCELLED", Orvel::Core::Runtime::Process::ProcessState::CANCELLED});
