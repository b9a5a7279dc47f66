/*
 * Holds one process-wide pointer to the current host; SetCurrent must store one before Current is
 * called.
 */
#include "platform/object/object_host.h"

#include "platform/log/log.h"

namespace engine {

namespace {
ObjectHost* currentHost = nullptr;
}

void ObjectHost::SetCurrent(ObjectHost* host) { currentHost = host; }

ObjectHost& ObjectHost::Current() {
    SNAPFIT_ASSERT(currentHost != nullptr, "no world exists");
    return *currentHost;
}

} // namespace engine
