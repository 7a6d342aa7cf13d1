#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace kelvane::bench {

// Prints the console table and then how many times faster each fast benchmark ran than
// the plain one of the same name, by CPU time (a busy machine stretches the real time of
// both). With repetitions the means are compared. Given a yardstick, it also prints each
// benchmark's "chronons/s" as a share of the yardstick's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string rateYardstick = {})
        : rateYardstick_(std::move(rateYardstick)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !mean)) {
                continue;
            }
            const std::string name = run.run_name.str();  // a mean's too, without "_mean"
            times_[name] = run.GetAdjustedCPUTime();
            const auto rate = run.counters.find("chronons/s");
            if (rate != run.counters.end()) {
                rates_[name] = rate->second.value;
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
        const auto yardstick = rates_.find(rateYardstick_);
        if (yardstick == rates_.end() || yardstick->second <= 0) {
            return;
        }
        for (const auto& [name, rate] : rates_) {
            if (name != rateYardstick_) {
                GetOutputStream() << name << ": "
                                  << static_cast<int>(100 * rate / yardstick->second + 0.5)
                                  << " % of the chronon rate of " << rateYardstick_
                                  << " (CPU time)\n";
            }
        }
    }

private:
    std::string rateYardstick_;
    std::map<std::string, double> times_;
    std::map<std::string, double> rates_;
};

// Runs the benchmarks named on the command line and reports them with their ratios, and
// with the chronon rates as shares of the rate of the benchmark `rateYardstick`.
inline int RunWithRatios(int& argc, char** argv, std::string rateYardstick = {}) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter(std::move(rateYardstick));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace kelvane::bench
