#pragma once

// The confidence band of a sweep panel's mean line.

#include <cstdint>
#include <vector>

#include "BatchRun.h"
#include "MeanInterval.h"

namespace kelvane {

// The interval at kConfidenceLevel of a combination's mean over its runs, bucket by bucket:
// each run's mean over a bucket of chronons (an ended run counted at its final state from
// then on, as the panel's mean line counts it) is one value, and the band is the Student-t
// interval of their mean. The buckets are those the mean line is drawn with over `horizon`
// cycles, fixed in advance so that every run's bucket means are exact; bounded space: the
// buckets' moments and the current run's bucket sums. A run longer than the horizon would
// need wider buckets after the fact, so the band is then given up (Covers() turns false).
class MeanBand {
public:
    MeanBand(std::int64_t horizon, std::size_t resolution);

    // Cycle `index` (0-based) of the current run.
    void Add(std::int64_t index, const CycleCounts& counts);
    // The current run ran `cycles` cycles and stays at `final` from then on.
    void EndRun(std::int64_t cycles, const CycleCounts& final);

    bool Covers() const { return covers_; }

    struct Interval {
        std::int64_t firstCycle = 0;  // the bucket's cycles first .. end - 1
        std::int64_t endCycle = 0;
        double fishLow = 0;
        double fishHigh = 0;
        double sharksLow = 0;
        double sharksHigh = 0;
    };
    // One interval per bucket; none with fewer than 2 runs or when the band was given up.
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
    std::vector<stats::Moments> fish_;
    std::vector<stats::Moments> sharks_;
};

}  // namespace kelvane
