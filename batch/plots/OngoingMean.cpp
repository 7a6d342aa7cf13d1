/*
 * Accumulates fish and shark counts from many runs into buckets of cycles, then averages each
 * bucket only over the cycles that runs actually reached. Each run calls Add once per cycle and
 * then EndRun with its length; Means can be called at any time. The sums keep no per-run detail:
 * the denominator comes from the stored run lengths alone. Bucket widths are always powers of two,
 * so every widening merges whole stored buckets.
 */
#include "OngoingMean.h"

#include <algorithm>

namespace kelvane {

// Clamping to 1 keeps 2 * resolution_ nonzero, so the doubling loop in Add always stops.
OngoingMean::OngoingMean(std::size_t resolution)
    : resolution_(std::max<std::size_t>(resolution, 1)) {}

void OngoingMean::Add(std::int64_t index, const CycleCounts& counts) {
    // For example, with resolution 2, width 1 and index 4, four buckets merge into two of width 2,
    // and the cycle goes to bucket 2; an odd last bucket carries over alone.
    while (index / width_ >= static_cast<std::int64_t>(2 * resolution_)) {
        const std::size_t merged = (sums_.size() + 1) / 2;
        for (std::size_t i = 0; i < merged; ++i) {
            Sums pair = sums_[2 * i];
            if (2 * i + 1 < sums_.size()) {
                pair.fish += sums_[2 * i + 1].fish;
                pair.sharks += sums_[2 * i + 1].sharks;
            }
            sums_[i] = pair;
        }
        sums_.resize(merged);
        width_ *= 2;
    }
    const auto bucket = static_cast<std::size_t>(index / width_);
    if (bucket >= sums_.size()) {
        sums_.resize(bucket + 1);
    }
    sums_[bucket].fish += counts.fish;
    sums_[bucket].sharks += counts.sharks;
}

void OngoingMean::EndRun(std::int64_t cycles) {
    lengths_.push_back(cycles);
}

std::vector<OngoingMean::Point> OngoingMean::Means(std::int64_t horizon) const {
    std::vector<Point> points;
    std::int64_t longest = 0;
    for (const std::int64_t length : lengths_) {
        longest = std::max(longest, length);
    }
    horizon = std::max(horizon, longest);
    // Widen the buckets (by whole powers of two, so stored buckets merge) until the
    // horizon fits the resolution.
    std::int64_t width = width_;
    // Ceiling division gives the number of buckets the horizon needs.
    while ((horizon + width - 1) / width > static_cast<std::int64_t>(2 * resolution_)) {
        width *= 2;
    }
    // Always a power of two, so each output bucket covers exactly `factor` stored buckets.
    const std::int64_t factor = width / width_;
    for (std::int64_t first = 0; first < longest; first += width) {
        const std::int64_t end = std::min(first + width, horizon);
        Point point{first, end, 0, 0, 0, 0};
        std::int64_t shown = 0;  // (run, cycle) pairs in the bucket
        for (const std::int64_t length : lengths_) {
            // The cycles of this run that fall within [first, end), or 0 if the run ended before
            // first.
            const std::int64_t cycles = std::max<std::int64_t>(0, std::min(length, end) - first);
            shown += cycles;
            point.runsGoing += cycles > 0;
            point.runsThroughout += cycles == end - first;
        }
        const std::int64_t stored = first / width_;
        for (std::int64_t k = stored;
             k < stored + factor && k < static_cast<std::int64_t>(sums_.size()); ++k) {
            point.fish += static_cast<double>(sums_[static_cast<std::size_t>(k)].fish);
            point.sharks += static_cast<double>(sums_[static_cast<std::size_t>(k)].sharks);
        }
        // `shown` is positive because first < longest, so some run reached this bucket.
        point.fish /= static_cast<double>(shown);
        point.sharks /= static_cast<double>(shown);
        points.push_back(point);
    }
    return points;
}

}  // namespace kelvane
