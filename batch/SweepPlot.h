#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <vector>

#include "BatchRun.h"
#include "SweepPlan.h"

namespace kelvane {

// The chart of a sweep: one small chart per combination in a grid, each showing the mean
// fish and shark counts over its replicates against chronon. Runs are added as they
// finish; a combination keeps only sums per chronon bucket, so its memory does not grow
// with the number of replicates. At a chronon that some replicates did not reach
// (they stopped at an extinction), the mean is over those that did.
class SweepPlot {
public:
    // Points per series at most; longer runs are averaged over buckets of chronons.
    static constexpr std::int64_t kPointsPerChart = 400;

    explicit SweepPlot(const SweepPlan& plan);

    void Add(std::int64_t combination, const std::vector<CycleCounts>& series);
    void WriteTo(std::ostream& out) const;

    std::int64_t BucketWidth() const { return bucketWidth_; }

private:
    struct Means {
        std::vector<double> fish;
        std::vector<double> sharks;
        std::vector<std::int64_t> samples;
        std::int64_t runs = 0;
    };

    const SweepPlan& plan_;
    std::int64_t bucketWidth_;
    std::map<std::int64_t, Means> combinations_;
};

}  // namespace kelvane
