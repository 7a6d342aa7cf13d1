#pragma once

// Replicates until the answer is sure: a combination's replicates come in batches, and after
// each batch the rule looks at the 95 % Wilson interval of the share of its runs so far in
// which the event happened (by default: the fish died out); once that interval is narrower
// than the width, or the cap is reached, the combination takes no more runs.
//
// The decision after a batch depends on that combination's replicates 1 .. k * batch alone,
// and the seed of each replicate is fixed by its run number in the full plan (every
// combination with `cap` replicates): so the runs a combination takes are the same for any
// number of threads, across an interruption and a resume, and in any shard that holds the
// whole combination.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ProportionInterval.h"
#include "ReplicateStatistics.h"

namespace kelvane::explore {

struct ReplicateStop {
    double width = 0.1;       // the interval's width at which a combination is sure enough
    std::int64_t batch = 10;  // replicates added at once
    std::int64_t cap = 1000;  // most replicates of a combination (the sweep's --runs)
};

// Whether a combination whose first `runs` replicates had `events` takes no more runs. Runs
// are looked at only at the end of a batch (or at the cap): in between, false.
bool StopsAfter(const ReplicateStop& rule, std::int64_t events, std::int64_t runs);
// The same for any interval of the first `runs` replicates' outcome (none: it does not exist
// yet, as a mean's of one run, and the combination goes on).
bool StopsAfter(const ReplicateStop& rule, std::int64_t runs,
                const std::optional<stats::Interval>& interval);

// The outcomes a stop can wait for: the columns of the statistics table that have a 95 %
// interval (their NAME_low and NAME_high), in the table's order.
std::vector<std::string> StopOutcomes();

// The stop of one combination at a time, fed its runs' endings in replicate order: the
// interval of `outcome` is the statistics table's, from the same accumulator, so that the
// stop and the --stats row of a combination agree.
class CombinationStop {
public:
    // `outcome` one of StopOutcomes(), else std::invalid_argument.
    CombinationStop(const ReplicateStop& rule, const std::string& outcome);

    // Begins a combination with `cap` replicates; forgets the previous one.
    void Begin(std::int64_t cap);
    // Takes the next replicate's ending; whether the combination now takes no more runs.
    bool Add(const stats::RunEnding& ending);
    bool Stopped() const { return stopped_; }
    // The endings taken since Begin, in order (what a resumed sweep feeds back).
    const std::vector<stats::RunEnding>& Endings() const { return endings_; }

private:
    ReplicateStop rule_;
    std::size_t low_ = 0;  // the outcome's _low and _high in StatsValues
    std::size_t high_ = 0;
    stats::ReplicateStatistics statistics_{0};
    std::vector<stats::RunEnding> endings_;
    bool stopped_ = false;
};

// The replicates a combination takes, given the outcomes of its replicates in order (true:
// the event happened); `outcomes` holds at least as many as it takes, else all of them.
std::int64_t RunsTaken(const ReplicateStop& rule, const std::vector<bool>& outcomes);

}  // namespace kelvane::explore
