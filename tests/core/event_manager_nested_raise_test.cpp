#include "core/event_manager/event_manager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using Orvel::Core::Runtime::EventManager::EventManager;
using Orvel::Core::Runtime::EventManager::GameEvent;

namespace {

struct Outer : GameEvent {};
struct Inner : GameEvent {};

// Lists replaced during a raise stay alive until the outermost raise ends, also when the
// change comes from a raise nested inside a listener (the sanitizers catch a freed list).
struct Chain {
    EventManager* bus;
    std::vector<std::string>* calls;
    std::string name;
    Chain* victim = nullptr;
    void OnOuter(const Outer&) {
        calls->push_back(name + ":outer");
        if (victim) bus->Raise(Inner{});
    }
    void OnInner(const Inner&) {
        calls->push_back(name + ":inner");
        // Empties both classes from inside the nested raise.
        bus->RemoveListener(EventManager::EventDelegate<Outer>(victim, &Chain::OnOuter));
        bus->RemoveListener(EventManager::EventDelegate<Outer>(this, &Chain::OnOuter));
        bus->RemoveListener(EventManager::EventDelegate<Inner>(this, &Chain::OnInner));
    }
};

TEST(EventBusNestedRaise, ListsEmptiedByANestedRaiseLiveUntilTheOuterRaiseEnds) {
    EventManager bus;
    std::vector<std::string> calls;
    Chain a{&bus, &calls, "a"}, b{&bus, &calls, "b"};
    a.victim = &b;
    bus.AddListener(EventManager::EventDelegate<Outer>(&a, &Chain::OnOuter));
    bus.AddListener(EventManager::EventDelegate<Outer>(&b, &Chain::OnOuter));
    bus.AddListener(EventManager::EventDelegate<Inner>(&a, &Chain::OnInner));
    b.victim = &a;
    bus.Raise(Outer{});
    // The outer raise still calls b from the list as it stood; b's own nested raise finds
    // no listener any more.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:outer", "a:inner", "b:outer"}));
    calls.clear();
    bus.Raise(Outer{});
    bus.Raise(Inner{});
    EXPECT_TRUE(calls.empty());
}

} // namespace
