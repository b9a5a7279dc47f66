#include "core/process/process_manager.h"

#include <algorithm>

namespace Orvel::Core::Runtime::Process {

ProcessManager::ProcessManager() {
    processes.reserve(100);
    toRemove.reserve(20);
    toStart.reserve(20);
}

void ProcessManager::LaunchProcess(std::shared_ptr<Process> process) {
    if (!process) return;
    Process& p = *process;
    processes.push_back(std::move(process));
    p.state_ = ProcessState::STARTED;
    p.OnBegin();
}

void ProcessManager::UpdateProcesses(float dt) {
    // By index with the length read each step: a process launched during the pass (which
    // may also move the list's storage) is reached by this same pass. The copy keeps each
    // process alive through its own calls.
    for (size_t i = 0; i < processes.size(); ++i) {
        const std::shared_ptr<Process> process = processes[i];
        process->Update(dt);
        const ProcessState state = process->State();
        if (state == ProcessState::CANCELLED)
            CancelProcess(process);
        else if (state == ProcessState::TERMINATED)
            TerminateProcess(process);
    }
    UpdateProcessList();
}

void ProcessManager::PauseProcesses(bool isPause) {
    for (size_t i = 0; i < processes.size(); ++i) {
        const std::shared_ptr<Process> process = processes[i];
        const ProcessState state = process->State();
        if (state == ProcessState::TERMINATED || state == ProcessState::CANCELLED) continue;
        process->Pause(isPause);
    }
}

void ProcessManager::TerminateProcess(const std::shared_ptr<Process>& process) {
    process->OnTerminate();
    process->InvokeTerminateCallback();
    // OnTerminate or the callback may revive the process: then it stays listed.
    if (process->State() == ProcessState::TERMINATED) toRemove.push_back(process);
    // The follow-ups start whatever the process decided about itself.
    for (const auto& next : process->Attached())
        if (next) toStart.push_back(next);
}

void ProcessManager::CancelProcess(const std::shared_ptr<Process>& process) { toRemove.push_back(process); }

void ProcessManager::UpdateProcessList() {
    for (const auto& process : toRemove) {
        auto it = std::find(processes.begin(), processes.end(), process);
        if (it != processes.end()) processes.erase(it);
    }
    toRemove.clear();
    // Walk a list of its own: OnBegin of a follow-up may run a pass of its own.
    std::vector<std::shared_ptr<Process>> starting;
    starting.swap(toStart);
    for (auto& process : starting) LaunchProcess(std::move(process));
    starting.clear();
    if (toStart.empty()) toStart.swap(starting); // Keeps the reserved storage.
}

} // namespace Orvel::Core::Runtime::Process
