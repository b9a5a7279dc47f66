#include "platform/world/job.h"

namespace engine {

std::shared_ptr<Job> Job::Make(Routine routine, std::shared_ptr<Object> keepAlive) {
    auto job = std::make_shared<Job>();
    job->routine_ = std::move(routine);
    job->keepAlive_ = std::move(keepAlive);
    return job;
}

void Job::Start() {
    if (handle_ || !routine_) return;
    World* world = World::CurrentOrNull();
    if (world == nullptr) return;
    handle_ = world->GetRoutines().StartLater(std::move(routine_), std::move(keepAlive_));
}

void Job::Kill() {
    if (handle_) {
        handle_.Stop();
    } else {
        // Never started: it never will be. Let go of the component too, or a component that
        // holds its own job would keep itself alive forever.
        routine_ = Routine();
        keepAlive_.reset();
    }
}

} // namespace engine
