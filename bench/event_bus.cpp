// EventManager::Raise with four listeners against calling four std::function objects
// directly, and the heap allocations of a raise. BM_RaiseAgainstDirectCalls times them in
// the same run and reports two ratios: against std::functions of lambdas that name the
// method (`ratio`, the compiler sees the call), and against std::functions that hold the
// same target and method pointer a listener holds (`ratio_bound`, like for like).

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
        for (auto& l : listeners) {
            bus.AddListener(EventManager::EventDelegate<Ping>(&l, &Listener::OnPing));
            // A second event class, so the raise has to pick its list.
            bus.AddListener(EventManager::EventDelegate<Pong>(&l, &Listener::OnPong));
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
    void Direct() {
        for (auto& f : direct)
            f(ping);
    }
    void Bound() {
        for (auto& f : bound)
            f(ping);
    }
    std::array<Listener, 4> listeners;
    std::array<std::function<void(const Ping&)>, 4> direct;
    std::array<std::function<void(const Ping&)>, 4> bound;
    EventManager bus;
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
    Clock::duration raise{}, direct{}, bound{};
    int64_t allocationsInRaises = 0;
    for (auto _ : state) {
        const bench::AllocationScope allocations;
        const auto t0 = Clock::now();
        for (int i = 0; i < BATCH; ++i) {
            b.Raise();
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        allocationsInRaises += allocations.Count();
        for (int i = 0; i < BATCH; ++i) {
            b.Direct();
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        for (int i = 0; i < BATCH; ++i) {
            b.Bound();
            benchmark::ClobberMemory();
        }
        bound += Clock::now() - t2;
        direct += t2 - t1;
        raise += t1 - t0;
    }
    const double n = static_cast<double>(state.iterations()) * BATCH;
    state.counters["raise_ns"] = std::chrono::duration<double, std::nano>(raise).count() / n;
    state.counters["direct_ns"] = std::chrono::duration<double, std::nano>(direct).count() / n;
    state.counters["bound_ns"] = std::chrono::duration<double, std::nano>(bound).count() / n;
    state.counters["ratio"] =
        std::chrono::duration<double>(raise).count() / std::chrono::duration<double>(direct).count();
    state.counters["ratio_bound"] =
        std::chrono::duration<double>(raise).count() / std::chrono::duration<double>(bound).count();
    state.counters["allocs_per_raise"] = static_cast<double>(allocationsInRaises) / n;
}
BENCHMARK(BM_RaiseAgainstDirectCalls);

} // namespace

BENCHMARK_MAIN();
