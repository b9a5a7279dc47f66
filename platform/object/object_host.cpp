/*
 * Holds the process-wide pointer to the current host; SetCurrent must give one before Current is
 * called.
 */
#include "platform/object/object_host.h"

#include "platform/log/log.h"

namespace engine {

namespace {
ObjectHost* current = nullptr;
}

void ObjectHost::SetCurrent(ObjectHost* host) { current = host; }

ObjectHost& ObjectHost::Current() {
    SNAPFIT_ASSERT(current != nullptr, "no world exists");
    return *current;
}

} // namespace engine
