#pragma once

#include <cstdint>
#include <vector>

#include "BatchRun.h"

namespace kelvane {

// The mean fish and sharks of a combination's runs over buckets of chronons, taken only
// over the runs still going: a run that ended adds nothing after its last cycle, so every
// point is an average of counts some run really showed, and none is made up for a run that
// stopped (its sharks, say, need not have starved). Each point tells how many runs it
// averages. Bounded space: buckets double in width as runs grow longer; per run only its
// length is kept.
class OngoingMean {
public:
    explicit OngoingMean(std::size_t resolution);

    // Cycle `index` (0-based) of the current run.
    void Add(std::int64_t index, const CycleCounts& counts);
    // The current run ran `cycles` cycles.
    void EndRun(std::int64_t cycles);

    struct Point {
        std::int64_t firstCycle = 0;  // 0-based, the bucket's cycles first .. end - 1
        std::int64_t endCycle = 0;
        double fish = 0;  // mean over the cycles the runs showed in the bucket
        double sharks = 0;
        std::int64_t runsGoing = 0;       // runs that showed at least one cycle of the bucket
        std::int64_t runsThroughout = 0;  // runs that showed every cycle of it
    };
    // Points over cycles 0 .. up to the longest run's end, at most about twice the
    // resolution of them; buckets that no run reached have no point.
    std::vector<Point> Means(std::int64_t horizon) const;
    std::int64_t Runs() const { return static_cast<std::int64_t>(lengths_.size()); }

private:
    struct Sums {
        std::int64_t fish = 0;
        std::int64_t sharks = 0;
    };

    std::size_t resolution_;
    std::int64_t width_ = 1;
    std::vector<Sums> sums_;
    std::vector<std::int64_t> lengths_;
};

}  // namespace kelvane
