// A listener a test leaves on the shared event bus fails that test and is taken off.
#include "core/event_manager/event_manager.h"
#include "testkit/engine/headless.h"

#include <gtest/gtest-spi.h>

using Orvel::Core::Runtime::EventManager::EventManager;
using Orvel::Core::Runtime::EventManager::GameEvent;

namespace {

struct Ping : GameEvent {};
int heard = 0;
void OnPing(const Ping&) { ++heard; }

// A fixture used as a plain object, so that a test can run its set-up and tear-down by hand.
struct Probe : testkit::Headless {
    explicit Probe(bool leave) {
        auto* bus = EventManager::Instance();
        bus->AddListener(EventManager::EventDelegate<Ping>(&OnPing));
        if (!leave) bus->RemoveListener(EventManager::EventDelegate<Ping>(&OnPing));
    }
    void TestBody() override {}
};

TEST(BusGuard, AListenerLeftOnTheBusFailsTheTestAndIsRemoved) {
    // The braces end the probe's life inside the macro, because the listener is added after the
    // base constructor and can only be reported on destruction.
    EXPECT_NONFATAL_FAILURE({ Probe leaves(true); }, "left 1 listener(s) on the event bus");
    EXPECT_EQ(EventManager::Instance()->ListenerCount(), 0u);
    heard = 0;
    EventManager::Instance()->Raise(Ping{});
    EXPECT_EQ(heard, 0);

    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // The reporter catches whatever failures the probe would raise, so an empty result shows
        // that a balanced add and remove is accepted.
        Probe tidy(false);
    }
    EXPECT_EQ(results.size(), 0);
}

} // namespace
