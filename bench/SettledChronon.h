#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "OceanView.h"
#include "Parameters.h"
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
    Parameters parameters;
    MersenneRandom random(static_cast<std::uint32_t>(state.range(0)));
    HeadlessView view;
    view.stopAtExtinction = false;
    OceanType ocean(parameters, random, view);
    ocean.init();
    for (int i = 0; i < SettleChronons; ++i) {
        ocean.world().StepRequested = true;
        ocean.RunCycle();
    }
    for (auto _ : state) {
        ocean.world().StepRequested = true;
        ocean.RunCycle();
        benchmark::DoNotOptimize(ocean.world().FishCount);
    }
    state.counters["chronons/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["fish"] = ocean.world().FishCount;
    state.counters["sharks"] = ocean.world().SharkCount;
}

}  // namespace kelvane::bench
