#pragma once

// The statistics of a sweep's replicates, gathered as runs stream past: per combination of
// parameters, how its runs ended, their settled means, how long the fish lasted and the
// oscillation of each run.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MeanInterval.h"
#include "SurvivalCurve.h"

namespace kelvane::stats {

// How a run ended: the first event its counts showed, or none before the last chronon. The
// order is the order of the statistics' columns.
enum class RunEvent { FishExtinct, SharksExtinct, FieldFull, RanOut };
inline constexpr std::size_t kRunEventCount = 4;

// What a run's summary says about it once it is over.
struct RunEnding {
    RunEvent event = RunEvent::RanOut;
    std::int32_t eventChronon = 0;  // the chronon of `event` (unused for RanOut)
    std::int32_t lastChronon = 0;   // the last chronon the run showed
    // The run's means over the cycles after the settling ones; nothing for a run that had none.
    std::optional<double> fishMean;
    std::optional<double> sharksMean;
};

// Everything kept about one combination: counts and running moments, whatever its number of
// runs, and its survival curve (bounded by the distinct chronons at which runs ended).
struct CombinationStatistics {
    std::vector<std::int32_t> parameters;
    std::int64_t runs = 0;
    std::array<std::int64_t, kRunEventCount> events{};
    Moments fishMean;  // of the runs' settled means
    Moments sharksMean;
    SurvivalCurve fishSurvival;  // time to fish extinction, other runs censored at their end
    Moments period;              // over the runs that show one
    Moments amplitude;
    Moments lag;
    // The same over the runs that coexisted to the end (RanOut) alone: a combination whose
    // runs end in unlike ways has means of the cycling runs that the mixed ones hide.
    struct Coexisting {
        Moments fishMean;
        Moments sharksMean;
        Moments period;
        Moments amplitude;
    } coexisting;

    std::int64_t Events(RunEvent event) const { return events[static_cast<std::size_t>(event)]; }
};

// Takes runs one after the other: BeginRun, Cycle for each of its cycles in order, EndRun.
// Combinations are kept in the order of their first run, so runs fed in run order give the
// same statistics whatever the number of threads that computed them. Memory: the combinations
// plus the settled cycles of the one run being fed.
class ReplicateStatistics {
public:
    // `settlingCycles`: the cycles at the start of a run that the oscillation leaves out, as
    // the settled means do.
    explicit ReplicateStatistics(std::int64_t settlingCycles);

    void BeginRun(const std::vector<std::int32_t>& parameters);
    void Cycle(std::int32_t fish, std::int32_t sharks);
    void EndRun(const RunEnding& ending);

    const std::vector<CombinationStatistics>& Combinations() const { return combinations_; }
    // The combination with these parameters, or null when no run of it was fed.
    const CombinationStatistics* Find(const std::vector<std::int32_t>& parameters) const;

private:
    std::int64_t settlingCycles_;
    std::vector<CombinationStatistics> combinations_;
    std::map<std::vector<std::int32_t>, std::size_t> index_;

    // The run being fed.
    CombinationStatistics* current_ = nullptr;
    std::int64_t cycles_ = 0;
    std::vector<std::int32_t> fish_;
    std::vector<std::int32_t> sharks_;
};

}  // namespace kelvane::stats
