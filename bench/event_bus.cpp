// EventManager::Raise with four listeners against calling four std::function objects
// directly, and the heap allocations of a raise. BM_RaiseAgainstDirectCalls times them in
// the same run. `ratio`: listeners bound at compile time (EventDelegate::Bind) against
// std::functions of lambdas that name the method; both reach the method through one
// indirect call. `ratio_runtime`: listeners built from a method pointer at run time against
// the same lambdas, and `ratio_runtime_like`: those listeners against std::functions that
// hold the same target and method pointer (like for like).

#include "bench/counting_allocator.h"

#include "core/event_manager/event_manager.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <functional>

namespace {

using Orvel::Core::Runtime::EventManager::EventManager;
using Orvel::Core::Runtime::EventManager::GameEvent;
using Clock = std::chrono::steady_clock;

struct Ping final : GameEvent {
    int value = 1;
};
struct Pong final : GameEvent {};

struct Listener {
    long long sum = 0;
    void OnPing(const Ping& e) { sum += e.value; }
    void OnPong(const Pong&) { ++sum; }
};

struct Bus {
    Bus() {
        using PingDelegate = EventManager::EventDelegate<Ping>;
        using PongDelegate = EventManager::EventDelegate<Pong>;
        for (auto& l : listeners) {
            bus.AddListener(PingDelegate::Bind<&Listener::OnPing>(&l));
            runtimeBus.AddListener(PingDelegate(&l, &Listener::OnPing));
            // A second event class, so the raise has to pick its list.
            bus.AddListener(PongDelegate::Bind<&Listener::OnPong>(&l));
            runtimeBus.AddListener(PongDelegate(&l, &Listener::OnPong));
        }
        void (Listener::*method)(const Ping&) = &Listener::OnPing;
        benchmark::DoNotOptimize(method); // Known at run time only, as a listener's is.
        for (size_t i = 0; i < listeners.size(); ++i) {
            Listener* l = &listeners[i];
            direct[i] = [l](const Ping& e) { l->OnPing(e); };
            bound[i] = [l, method](const Ping& e) { (l->*method)(e); };
        }
    }
    void Raise() { bus.Raise(ping); }
    void RaiseRuntime() { runtimeBus.Raise(ping); }
    void Direct() {
        for (auto& f : direct) f(ping);
    }
    void Bound() {
        for (auto& f : bound) f(ping);
    }
    std::array<Listener, 4> listeners;
    std::array<std::function<void(const Ping&)>, 4> direct;
    std::array<std::function<void(const Ping&)>, 4> bound;
    EventManager bus;
    EventManager runtimeBus;
    Ping ping;
};

void BM_Raise(benchmark::State& state) {
    Bus b;
    const bench::AllocationScope allocations;
    for (auto _ : state) {
        b.Raise();
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_raise"] =
        static_cast<double>(allocations.Count()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Raise);

void BM_DirectCalls(benchmark::State& state) {
    Bus b;
    for (auto _ : state) {
        b.Direct();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectCalls);

void BM_RaiseAgainstDirectCalls(benchmark::State& state) {
    Bus b;
    constexpr int BATCH = 256;
    Clock::duration raise{}, runtime{}, direct{}, bound{};
    int64_t allocationsInRaises = 0;
    // Times BATCH calls of `run`; the four kinds take turns so drift hits them alike.
    const auto timed = [](auto run) {
        const auto t0 = Clock::now();
        for (int i = 0; i < BATCH; ++i) {
            run();
            benchmark::ClobberMemory();
        }
        return Clock::now() - t0;
    };
    for (auto _ : state) {
        {
            const bench::AllocationScope allocations;
            raise += timed([&] { b.Raise(); });
            runtime += timed([&] { b.RaiseRuntime(); });
            allocationsInRaises += allocations.Count();
        }
        direct += timed([&] { b.Direct(); });
        bound += timed([&] { b.Bound(); });
    }
    const double n = static_cast<double>(state.iterations()) * BATCH;
    const auto ns = [n](Clock::duration d) {
        return std::chrono::duration<double, std::nano>(d).count() / n;
    };
    const auto per = [](Clock::duration num, Clock::duration den) {
        return std::chrono::duration<double>(num).count() / std::chrono::duration<double>(den).count();
    };
    state.counters["raise_ns"] = ns(raise);
    state.counters["raise_runtime_ns"] = ns(runtime);
    state.counters["direct_ns"] = ns(direct);
    state.counters["bound_ns"] = ns(bound);
    state.counters["ratio"] = per(raise, direct);
    state.counters["ratio_runtime"] = per(runtime, direct);
    state.counters["ratio_runtime_like"] = per(runtime, bound);
    state.counters["allocs_per_raise"] = static_cast<double>(allocationsInRaises) / (2 * n);
}
BENCHMARK(BM_RaiseAgainstDirectCalls);

} // namespace

BENCHMARK_MAIN();
