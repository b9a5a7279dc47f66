#pragma once

#include "core/process/process.h"

#include <memory>
#include <vector>

namespace Orvel::Core::Runtime::Process {

/// A cooperative scheduler: each UpdateProcesses pass gives every launched process the
/// elapsed time, then ends those that reported TERMINATED or CANCELLED and launches the
/// follow-ups of the terminated ones (they get their first Update in the next pass).
class ProcessManager {
public:
    ProcessManager();

    /// Appends the process (no check for one already listed), sets STARTED, calls OnBegin.
    /// A process launched from inside a pass is updated by that same pass, after the others.
    void LaunchProcess(std::shared_ptr<Process> process);
    /// One pass; dt in seconds. Empty managers do nothing.
    void UpdateProcesses(float dt);
    /// Tells every listed process that is neither TERMINATED nor CANCELLED; processes queued
    /// to start at the end of a pass are not told.
    void PauseProcesses(bool isPause);

    /// The launched processes, in launch order.
    const std::vector<std::shared_ptr<Process>>& Processes() const { return processes; }

private:
    void TerminateProcess(const std::shared_ptr<Process>& process);
    void CancelProcess(const std::shared_ptr<Process>& process);
    void UpdateProcessList();

    std::vector<std::shared_ptr<Process>> processes;
    std::vector<std::shared_ptr<Process>> toRemove;
    std::vector<std::shared_ptr<Process>> toStart;
};

} // namespace Orvel::Core::Runtime::Process
