#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace kelvane::bench {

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

// Runs the benchmarks named on the command line and reports them with their ratios.
inline int RunWithRatios(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace kelvane::bench
