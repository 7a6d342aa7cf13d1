// One chronon at the default settings in the steady state, for the plain form of the
// rules and for the model's Ocean, in one run; the last line gives the ratio.
#include <benchmark/benchmark.h>

#include "Ocean.h"
#include "PlainOcean.h"
#include "RatioReporter.h"

namespace {

using namespace kelvane;

constexpr int WarmUpChronons = 200;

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
    for (int i = 0; i < WarmUpChronons; ++i) {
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

BENCHMARK_TEMPLATE(Chronon, PlainOcean)
    ->Name("Chronon/plain")
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Chronon, Ocean)->Name("Chronon/fast")->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return kelvane::bench::RunWithRatios(argc, argv);
}
