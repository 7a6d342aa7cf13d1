#pragma once

// The confidence band of a sweep panel's mean line.

#include <cstdint>
#include <vector>

#include "BatchRun.h"
#include "MeanInterval.h"

namespace kelvane {

// The interval at kConfidenceLevel of a combination's mean line, bucket by bucket, over
// the same runs as the line (OngoingMean): in each bucket the runs that showed at least one
// of its cycles, their counts pooled, so that the band's centre is the line's point. A run
// that ended adds nothing after its last cycle; each run is one sampled cluster
// (stats::PooledInterval), so where every run went through the bucket the band is the
// Student-t interval of the runs' bucket means. The buckets are those the mean line is
// drawn with over `horizon` cycles, fixed in advance so that every run's bucket sums are
// exact; bounded space: the buckets' moments and the current run's bucket sums. A run
// longer than the horizon would need wider buckets after the fact, so the band is then
// given up (Covers() turns false).
class MeanBand {
public:
    MeanBand(std::int64_t horizon, std::size_t resolution);

    // Cycle `index` (0-based) of the current run.
    void Add(std::int64_t index, const CycleCounts& counts);
    // The current run ran `cycles` cycles.
    void EndRun(std::int64_t cycles);

    bool Covers() const { return covers_; }

    struct Interval {
        std::int64_t firstCycle = 0;  // the bucket's cycles first .. end - 1
        std::int64_t endCycle = 0;
        double fishLow = 0;
        double fishHigh = 0;
        double sharksLow = 0;
        double sharksHigh = 0;
        std::int64_t runs = 0;  // the runs going in the bucket
    };
    // One interval per bucket from the first, as far as at least 2 runs go (fewer have no
    // spread); none when the band was given up.
    std::vector<Interval> Intervals() const;

private:
    struct Sums {
        std::int64_t fish = 0;
        std::int64_t sharks = 0;
    };

    std::int64_t horizon_;
    std::int64_t width_ = 1;
    bool covers_ = true;
    std::vector<Sums> run_;  // the current run's sums per bucket
    std::vector<stats::PooledMoments> fish_;
    std::vector<stats::PooledMoments> sharks_;
};

}  // namespace kelvane
