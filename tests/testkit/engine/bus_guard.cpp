// The event bus outlives every test: a listener a test leaves on it would hear the next
// test's events. Every Headless test linked with the core kit checks that at teardown.
#include "core/event_manager/event_manager.h"
#include "testkit/engine/headless.h"

namespace testkit {
namespace {

using Orvel::Core::Runtime::EventManager::EventManager;

void CheckBusIsEmpty() {
    EventManager* bus = EventManager::Instance();
    if (const std::size_t left = bus->ListenerCount(); left > 0) {
        ADD_FAILURE() << "the test left " << left << " listener(s) on the event bus";
        bus->RemoveAllListeners();
    }
}

[[maybe_unused]] const bool registered = Headless::AddTeardownCheck(&CheckBusIsEmpty);

} // namespace
} // namespace testkit
