#pragma once

#include "core/process/process_manager.h"
#include "platform/object/component.h"

namespace Orvel::Core::Runtime::Process {

/// Owns one ProcessManager and, with useEngineTime set, updates it with the frame time every
/// frame. With it cleared the owner drives the manager with time steps of its own.
class ProcessRythmer final : public engine::Component {
    SNAPFIT_OBJECT(ProcessRythmer)
public:
    bool useEngineTime = true;

    /// The component's own manager, made empty with it.
    Runtime::Process::ProcessManager& ProcessManager() { return processManager_; }

    void Update() override;

private:
    Runtime::Process::ProcessManager processManager_;
};

} // namespace Orvel::Core::Runtime::Process
