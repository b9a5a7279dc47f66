// A listener a test leaves on the shared event bus fails that test and is taken off.
#include "core/event_manager/event_manager.h"
#include "testkit/engine/headless.h"

#include <gtest/gtest-spi.h>

using Orvel::Core::Runtime::EventManager::EventManager;
using Orvel::Core::Runtime::EventManager::GameEvent;

namespace {

struct GuardPing : GameEvent {};
int guardHeard = 0;
void OnPing(const GuardPing&) { ++guardHeard; }

// A fixture built by hand rather than by the framework, so that a test decides when it is
// destroyed and can catch the failure its base reports then. The empty TestBody is there because
// ::testing::Test is abstract without it.
struct GuardProbe : testkit::Headless {
    explicit GuardProbe(bool leave) {
        auto* bus = EventManager::Instance();
        bus->AddListener(EventManager::EventDelegate<GuardPing>(&OnPing));
        if (!leave) bus->RemoveListener(EventManager::EventDelegate<GuardPing>(&OnPing));
    }
    void TestBody() override {}
};

TEST(BusGuard, AListenerLeftOnTheBusFailsTheTestAndIsRemoved) {
    // The braces destroy the probe inside the checked statement, where its failure is still
    // intercepted.
    EXPECT_NONFATAL_FAILURE({ GuardProbe leaves(true); }, "left 1 listener(s) on the event bus");
    EXPECT_EQ(EventManager::Instance()->ListenerCount(), 0u);
    guardHeard = 0;
    EventManager::Instance()->Raise(GuardPing{});
    EXPECT_EQ(guardHeard, 0);

    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // Declared after the reporter, the probe is destroyed before it, so a failure from its
        // teardown would land in results.
        GuardProbe tidy(false);
    }
    EXPECT_EQ(results.size(), 0);
}

} // namespace
