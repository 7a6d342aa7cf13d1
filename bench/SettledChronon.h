#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "Random.h"

namespace kelvane::bench {

// The steady state the chronon benchmarks start from: the population of a seed at the
// default settings, after this many chronons. SettledSeed is the seed they usually take.
inline constexpr std::uint32_t SettledSeed = 1;
inline constexpr int SettleChronons = 200;

// One chronon in the steady state of the seed given as the benchmark's argument, for any
// ocean with the model's interface; "chronons/s" is per second of CPU time.
template <typename OceanType>
void Chronon(benchmark::State& state) {
    MersenneRandom random(static_cast<std::uint32_t>(state.range(0)));
    OceanType ocean(random);
    ocean.Populate();
    // One cycle of a host: the state to show, then one chronon on.
    auto cycle = [&ocean] {
        ocean.Settle();
        ocean.Advance();
    };
    for (int i = 0; i < SettleChronons; ++i) {
        cycle();
    }
    for (auto _ : state) {
        cycle();
        benchmark::DoNotOptimize(ocean.FishCount());
    }
    state.counters["chronons/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["fish"] = ocean.FishCount();
    state.counters["sharks"] = ocean.SharkCount();
}

}  // namespace kelvane::bench
