/*
 * Builds a mean line's confidence band over runs. Add sums one run's counts into fixed buckets;
 * EndRun folds those sums into pooled moments per bucket and clears them; Intervals turns each
 * bucket's moments into an interval. A cycle beyond the horizon switches the band off for good.
 */
#include "MeanBand.h"

#include <algorithm>

namespace kelvane {

MeanBand::MeanBand(std::int64_t horizon, std::size_t resolution)
    : horizon_(std::max<std::int64_t>(horizon, 1)) {
    // The width OngoingMean::Means draws the line with over this horizon.
    const auto most = static_cast<std::int64_t>(2 * std::max<std::size_t>(resolution, 1));
    // Widths double until the buckets number at most twice the resolution. With horizon 1000 and
    // resolution 100, the width goes 1, 2, 4, 8, which gives 125 buckets.
    while ((horizon_ + width_ - 1) / width_ > most) {
        width_ *= 2;
    }
    const auto buckets = static_cast<std::size_t>((horizon_ + width_ - 1) / width_);
    run_.resize(buckets);
    fish_.resize(buckets);
    sharks_.resize(buckets);
}

void MeanBand::Add(std::int64_t index, const CycleCounts& counts) {
    // covers_ is never set back, so one overlong run ends the band for every later run.
    if (index >= horizon_) {
        covers_ = false;
        return;
    }
    Sums& sums = run_[static_cast<std::size_t>(index / width_)];
    sums.fish += counts.fish;
    sums.sharks += counts.sharks;
}

void MeanBand::EndRun(std::int64_t cycles) {
    if (covers_) {
        for (std::size_t b = 0; b < run_.size(); ++b) {
            const std::int64_t first = static_cast<std::int64_t>(b) * width_;
            // The run's cycles inside the bucket: with width 8 and a run of 20 cycles, bucket 2
            // starts at 16 and shows 4. That count goes with the sum so that the pooled mean is
            // per cycle.
            const std::int64_t shown = std::min({first + width_, horizon_, cycles}) - first;
            if (shown <= 0) {
                break;  // the run ended before this bucket
            }
            fish_[b].Add(static_cast<double>(run_[b].fish), shown);
            sharks_[b].Add(static_cast<double>(run_[b].sharks), shown);
        }
    }
    // Sums are cleared even when the band is given up, so the vector is ready for the next run.
    std::fill(run_.begin(), run_.end(), Sums{});
}

std::vector<MeanBand::Interval> MeanBand::Intervals() const {
    std::vector<Interval> intervals;
    if (!covers_) {
        return intervals;
    }
    for (std::size_t b = 0; b < fish_.size(); ++b) {
        const auto fish = stats::PooledInterval(fish_[b]);
        const auto sharks = stats::PooledInterval(sharks_[b]);
        if (!fish || !sharks) {
            break;  // the runs going only grow fewer from here
        }
        const std::int64_t first = static_cast<std::int64_t>(b) * width_;
        // The last bucket ends at the horizon, not at a full width.
        intervals.push_back({first, std::min(first + width_, horizon_), fish->low, fish->high,
                             sharks->low, sharks->high, fish_[b].Runs()});
    }
    return intervals;
}

}  // namespace kelvane
