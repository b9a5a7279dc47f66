/*
 * Starts a process directly and runs its terminate callback on request.
 */
#include "core/process/process.h"

namespace Orvel::Core::Runtime::Process {

void Process::Start() {
    // Set first, so a Terminate or Cancel inside OnBegin is not overwritten.
    state_ = ProcessState::STARTED;
    OnBegin();
}

void Process::InvokeTerminateCallback() {
    if (TerminateCallback) TerminateCallback();
}

} // namespace Orvel::Core::Runtime::Process
