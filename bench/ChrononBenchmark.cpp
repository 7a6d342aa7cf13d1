// One chronon at the default settings in the steady state, for the plain form of the
// rules and for the model's Ocean, in one run; the last line gives the ratio.
#include <benchmark/benchmark.h>

#include "Ocean.h"
#include "PlainOcean.h"
#include "RatioReporter.h"

namespace {

using namespace kelvane;

constexpr int SettleChronons = 200;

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

BENCHMARK_TEMPLATE(Chronon, PlainOcean)
    ->Name("Chronon/plain")
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Chronon, Ocean)->Name("Chronon/fast")->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return kelvane::bench::RunWithRatios(argc, argv);
}
