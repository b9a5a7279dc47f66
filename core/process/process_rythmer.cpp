/*
 * Passes the engine's frame time to the component's own process manager while useEngineTime is
 * set, and registers that flag as a reflected field.
 */
#include "core/process/process_rythmer.h"

#include "platform/object/reflect.h"
#include "platform/time/time.h"

namespace Orvel::Core::Runtime::Process {

void ProcessRythmer::Update() {
    if (useEngineTime) processManager_.UpdateProcesses(engine::Time::DeltaTime());
}

} // namespace Orvel::Core::Runtime::Process

SNAPFIT_REGISTER(Orvel::Core::Runtime::Process::ProcessRythmer, void) {
    t.Field("useEngineTime", &Orvel::Core::Runtime::Process::ProcessRythmer::useEngineTime);
}
