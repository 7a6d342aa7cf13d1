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
#include <vector>

namespace kelvane::explore {

struct ReplicateStop {
    double width = 0.1;       // the interval's width at which a combination is sure enough
    std::int64_t batch = 10;  // replicates added at once
    std::int64_t cap = 1000;  // most replicates of a combination (the sweep's --runs)
};

// Whether a combination whose first `runs` replicates had `events` takes no more runs. Runs
// are looked at only at the end of a batch (or at the cap): in between, false.
bool StopsAfter(const ReplicateStop& rule, std::int64_t events, std::int64_t runs);

// The replicates a combination takes, given the outcomes of its replicates in order (true:
// the event happened); `outcomes` holds at least as many as it takes, else all of them.
std::int64_t RunsTaken(const ReplicateStop& rule, const std::vector<bool>& outcomes);

}  // namespace kelvane::explore
