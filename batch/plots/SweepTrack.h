#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "MeanBand.h"
#include "OngoingMean.h"
#include "PopulationTrack.h"
#include "RunStream.h"

namespace kelvane {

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
    std::unique_ptr<OngoingMean> mean;
    std::unique_ptr<MeanBand> band;  // where the plot knows the runs' length in advance
    std::vector<BucketSeries> replicates;

    std::int64_t Ended(RunEnd end) const { return ends[static_cast<std::size_t>(end)]; }
    // Share of runs in which both species lived to the end.
    double Coexisting() const;
    std::optional<double> FishMean() const;
    std::optional<double> SharksMean() const;
    // "3 runs: 1 fish extinct, 1 sharks extinct" or "3 runs: no extinction".
    std::string OutcomeText() const;
};

}  // namespace kelvane
