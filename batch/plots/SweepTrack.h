#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "PopulationTrack.h"
#include "RunStream.h"

namespace kelvane {

// The mean fish and sharks of a combination's runs over buckets of chronons, where a run
// that ended keeps its final state until the horizon: every point averages every run.
// Bounded space: buckets double in width as runs grow longer, and per run only its length
// and final counts are kept.
class CarriedMean {
public:
    explicit CarriedMean(std::size_t resolution);

    // Cycle `index` (0-based) of the current run.
    void Add(std::int64_t index, const CycleCounts& counts);
    // The current run ran `cycles` cycles and ended with `last`.
    void EndRun(std::int64_t cycles, const CycleCounts& last);

    struct Point {
        std::int64_t firstCycle = 0;  // 0-based, the bucket's cycles first .. end - 1
        std::int64_t endCycle = 0;
        double fish = 0;
        double sharks = 0;
    };
    // Points covering cycles 0 .. horizon - 1 (horizon at least the longest run), at most
    // about twice the resolution of them.
    std::vector<Point> Means(std::int64_t horizon) const;

private:
    struct Sums {
        std::int64_t fish = 0;
        std::int64_t sharks = 0;
    };
    struct Ending {
        std::int64_t cycles;
        std::int32_t fish;
        std::int32_t sharks;
    };

    std::size_t resolution_;
    std::int64_t width_ = 1;
    std::vector<Sums> sums_;
    std::vector<Ending> ends_;
};

// Everything a sweep's plot keeps about one combination of parameters.
struct CombinationTrack {
    // Replicates drawn as thin lines at most; more would only blacken the panel.
    static constexpr std::size_t kShownReplicates = 20;
    static constexpr std::size_t kResolution = 120;

    explicit CombinationTrack(const BatchSettings& s) : settings(s) {}

    BatchSettings settings;
    std::int64_t runs = 0;
    std::array<std::int64_t, 4> ends{};  // by RunEnd
    double fishMeanSum = 0;
    std::int64_t fishMeanRuns = 0;
    double sharksMeanSum = 0;
    std::int64_t sharksMeanRuns = 0;
    // The panel's data: made at the combination's first run while the sweep has panels,
    // dropped once it has too many combinations for them.
    std::unique_ptr<CarriedMean> mean;
    std::vector<BucketSeries> replicates;
    std::vector<CycleCounts> replicateEnds;

    std::int64_t Ended(RunEnd end) const { return ends[static_cast<std::size_t>(end)]; }
    // Share of runs in which both species lived to the end.
    double Coexisting() const;
    std::optional<double> FishMean() const;
    std::optional<double> SharksMean() const;
    // "3 runs: 1 fish extinct, 1 sharks extinct" or "3 runs: no extinction".
    std::string OutcomeText() const;
};

}  // namespace kelvane
