// One chronon at the default settings in the steady state, for the plain form of the
// rules and for the model's Ocean, in one run; the last line gives the ratio.
#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>

#include "Ocean.h"
#include "PlainOcean.h"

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

// Prints the console table and then how many times faster each fast benchmark ran than
// the plain one of the same name, by CPU time (a busy machine stretches the real time of
// both). With repetitions the means are compared.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || mean)) {
                times_[run.run_name.str()] = run.GetAdjustedCPUTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, plainTime] : times_) {
            const auto slash = name.find("/plain");
            if (slash == std::string::npos) {
                continue;
            }
            std::string fastName = name;
            fastName.replace(slash, 6, "/fast");
            const auto fast = times_.find(fastName);
            if (fast != times_.end() && fast->second > 0) {
                GetOutputStream() << fastName << ": " << plainTime / fast->second
                                  << " times the speed of " << name << " (CPU time)\n";
            }
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
