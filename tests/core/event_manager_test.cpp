/*
 * Checks the event bus through listeners that append their names to one shared list, so that the
 * order and number of calls can be compared as a single vector. The fixture gives its tests a bus
 * of their own, and only the instance test reads the shared one. A typical case subscribes
 * delegates, raises an event, compares the list, and then changes the subscriptions and raises
 * again. Between them the cases fix what makes two listeners equal, which class an event reaches,
 * and when a change made during a raise takes effect.
 */
#include "core/event_manager/event_manager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using Orvel::Core::Runtime::EventManager::EventManager;
using Orvel::Core::Runtime::EventManager::GameEvent;

namespace {

struct Ping : GameEvent {
    int value = 0;
};
// Derives from Ping without adding anything, to show that a base class subscription does not
// receive it.
struct LoudPing : Ping {};
struct Pong : GameEvent {};

struct Listener {
    std::string name;
    std::vector<std::string>* calls;
    void OnPing(const Ping&) { calls->push_back(name); }
    void OnOther(const Ping&) { calls->push_back(name + "-other"); }
};

using PingDelegate = EventManager::EventDelegate<Ping>;

class EventBus : public ::testing::Test {
protected:
    EventManager bus;
    // The list keeps growing over several raises, so a test either clears it or counts on the
    // earlier entries.
    std::vector<std::string> calls;
    Listener l1{"L1", &calls}, l2{"L2", &calls}, l3{"L3", &calls};
    void Raise() { bus.Raise(Ping{}); }
};

TEST_F(EventBus, ASecondAddOfTheSameTargetAndMethodChangesNothing) {
    bus.AddListener(PingDelegate(&l1, &Listener::OnPing));
    bus.AddListener(PingDelegate(&l1, &Listener::OnPing));
    Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"L1"}));
    // A freshly built listener value of the same target and method removes it entirely.
    bus.RemoveListener(PingDelegate(&l1, &Listener::OnPing));
    Raise();
    // The list was not cleared, so the one entry is from the first raise; a single remove was
    // enough after two adds.
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(EventBus, SameTargetDifferentMethodIsAnotherListener) {
    bus.AddListener(PingDelegate(&l1, &Listener::OnPing));
    bus.AddListener(PingDelegate(&l1, &Listener::OnOther));
    Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"L1", "L1-other"}));
}

TEST_F(EventBus, ListenersRunInSubscriptionOrderAndReAddingMovesToTheEnd) {
    bus.AddListener(PingDelegate(&l1, &Listener::OnPing));
    bus.AddListener(PingDelegate(&l2, &Listener::OnPing));
    bus.AddListener(PingDelegate(&l3, &Listener::OnPing));
    Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"L1", "L2", "L3"}));
    calls.clear();
    bus.RemoveListener(PingDelegate(&l2, &Listener::OnPing));
    // Removing and adding again gives up the old place: L1, L2, L3 becomes L1, L3, L2.
    bus.AddListener(PingDelegate(&l2, &Listener::OnPing));
    Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"L1", "L3", "L2"}));
}

// A free function has no target object that could carry the list, so the test must set this
// pointer before it raises.
std::vector<std::string>* freeCalls = nullptr;
void OnPingFree(const Ping& p) { freeCalls->push_back("free" + std::to_string(p.value)); }

TEST_F(EventBus, AListenerBoundAtCompileTimeIsTheSameListenerAsOneBuiltAtRunTime) {
    freeCalls = &calls;
    bus.AddListener(PingDelegate::Bind<&Listener::OnPing>(&l1));
    bus.AddListener(PingDelegate(&l1, &Listener::OnPing));
    bus.AddListener(PingDelegate::Bind<&OnPingFree>());
    bus.AddListener(PingDelegate(&OnPingFree));
    // Five adds make three listeners, since the first two are equal and so are the next two. That
    // gives L1, free4 and L2-other.
    bus.AddListener(PingDelegate::Bind<&Listener::OnOther>(&l2));
    Ping four;
    four.value = 4;
    bus.Raise(four);
    EXPECT_EQ(calls, (std::vector<std::string>{"L1", "free4", "L2-other"}));
    calls.clear();
    // Either form removes what the other added.
    bus.RemoveListener(PingDelegate(&l1, &Listener::OnPing));
    bus.RemoveListener(PingDelegate::Bind<&OnPingFree>());
    bus.RemoveListener(PingDelegate(&l2, &Listener::OnOther));
    Raise();
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventBus, DispatchIsByTheExactClassOnly) {
    bus.AddListener(PingDelegate(&l1, &Listener::OnPing));
    bus.Raise(LoudPing{});
    bus.Raise(Pong{});
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventBus, RemovingTheLastListenerEndsTheClassAndALaterAddStartsAgain) {
    bus.AddListener(PingDelegate(&l1, &Listener::OnPing));
    bus.RemoveListener(PingDelegate(&l1, &Listener::OnPing));
    Raise();
    EXPECT_TRUE(calls.empty());
    bus.AddListener(PingDelegate(&l2, &Listener::OnPing));
    Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"L2"}));
}

TEST_F(EventBus, UnknownRemovesAndRaisesWithoutListenersDoNothing) {
    bus.RemoveListener(PingDelegate(&l1, &Listener::OnPing));
    Raise();
    bus.Raise(Pong{});
    EXPECT_TRUE(calls.empty());
}

// Removes itself, and optionally a second remover, while the bus is still calling listeners.
struct SelfRemover {
    EventManager* bus;
    std::vector<std::string>* calls;
    SelfRemover* other = nullptr;
    void OnPing(const Ping&) {
        calls->push_back("remover");
        bus->RemoveListener(PingDelegate(this, &SelfRemover::OnPing));
        if (other) bus->RemoveListener(PingDelegate(other, &SelfRemover::OnPing));
    }
};

TEST_F(EventBus, ChangesDuringARaiseShowFromTheNextRaiseOn) {
    SelfRemover a{&bus, &calls}, b{&bus, &calls};
    // Only a has a partner. When b is called it removes itself again although a already did so,
    // which must be harmless.
    a.other = &b;
    bus.AddListener(PingDelegate(&a, &SelfRemover::OnPing));
    bus.AddListener(PingDelegate(&b, &SelfRemover::OnPing));
    bus.AddListener(PingDelegate(&l1, &Listener::OnPing));
    Raise();
    // a removed itself and b, yet b and L1 were still called in this raise.
    EXPECT_EQ(calls, (std::vector<std::string>{"remover", "remover", "L1"}));
    calls.clear();
    Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"L1"}));
}

TEST_F(EventBus, AFailureInAListenerEndsTheRaiseAndLeavesTheMapsAlone) {
    struct Thrower {
        void OnPing(const Ping&) { throw std::runtime_error("boom"); }
    } thrower;
    bus.AddListener(PingDelegate(&thrower, &Thrower::OnPing));
    bus.AddListener(PingDelegate(&l1, &Listener::OnPing));
    EXPECT_THROW(Raise(), std::runtime_error);
    // The thrower was subscribed first, so the exception leaves Raise before L1 gets its turn.
    EXPECT_TRUE(calls.empty());
    bus.RemoveListener(PingDelegate(&thrower, &Thrower::OnPing));
    // After the failed raise the bus still accepts the removal and reaches L1, so no half-finished
    // raise is left behind.
    Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"L1"}));
}

TEST(EventManagerInstance, IsMadeOnFirstReadAndShared) {
    EventManager* a = EventManager::Instance();
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a, EventManager::Instance());
}

TEST_F(EventBus, ListenersReadTheFieldsOfAReusedEvent) {
    struct Reader {
        std::vector<int> seen;
        void OnPing(const Ping& p) { seen.push_back(p.value); }
    } reader;
    bus.AddListener(PingDelegate(&reader, &Reader::OnPing));
    Ping e;
    // One event object is changed and raised twice; the reader must see the value as it is at each
    // raise, 3 and then 7.
    for (int v : {3, 7}) {
        e.value = v;
        bus.Raise(e);
    }
    EXPECT_EQ(reader.seen, (std::vector<int>{3, 7}));
}

} // namespace
