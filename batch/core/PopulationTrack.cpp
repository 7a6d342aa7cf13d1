/*
 * Summarises a run's counts in bounded memory. BucketSeries keeps the min, max and sum of fish and
 * of sharks per bucket of cycles, doubling the bucket width when the buckets reach twice the
 * resolution. StateDensity is a two-dimensional histogram of (fish, sharks) whose axes widen and
 * coarsen by powers of two to stay within a cell limit per axis. RecentCycles keeps the last
 * cycles in a ring.
 */
#include "PopulationTrack.h"

#include <algorithm>

namespace kelvane {

void BucketSpread::Add(std::int32_t value) {
    // The first value sets both min and max, whatever their starting contents.
    min = cycles == 0 ? value : std::min(min, value);
    max = cycles == 0 ? value : std::max(max, value);
    sum += value;
    ++cycles;
}

void BucketSpread::Merge(const BucketSpread& later) {
    // Merging an empty spread changes nothing, and merging into an empty one takes the later
    // spread's bounds.
    if (later.cycles == 0) {
        return;
    }
    min = cycles == 0 ? later.min : std::min(min, later.min);
    max = cycles == 0 ? later.max : std::max(max, later.max);
    sum += later.sum;
    cycles += later.cycles;
}

BucketSeries::BucketSeries(std::size_t resolution)
    : resolution_(std::max<std::size_t>(resolution, 1)) {}

void BucketSeries::Add(const CycleCounts& counts) {
    if (cycles_ == 0) {
        firstChronon_ = counts.chronon;
    }
    // Cycle n belongs to bucket n / width_. With resolution 2, cycles 0 to 3 fill four buckets of
    // width 1; cycle 4 finds 4 buckets, coarsens them to 2 buckets of width 2, and gets index 2, a
    // new bucket.
    auto index = static_cast<std::size_t>(cycles_ / width_);
    if (index >= fish_.size()) {
        if (fish_.size() == 2 * resolution_) {
            Coarsen();
            index = static_cast<std::size_t>(cycles_ / width_);
        }
        // After coarsening, the index may equal the size, and then a bucket is appended.
        if (index >= fish_.size()) {
            fish_.emplace_back();
            sharks_.emplace_back();
        }
    }
    fish_[index].Add(counts.fish);
    sharks_[index].Add(counts.sharks);
    ++cycles_;
}

void BucketSeries::Coarsen() {
    for (auto* buckets : {&fish_, &sharks_}) {
        std::vector<BucketSpread>& b = *buckets;
        // With an odd count, the last bucket stays alone.
        const std::size_t merged = (b.size() + 1) / 2;
        for (std::size_t i = 0; i < merged; ++i) {
            BucketSpread pair = b[2 * i];
            if (2 * i + 1 < b.size()) {
                pair.Merge(b[2 * i + 1]);
            }
            // Writing b[i] in place works because it only reads b[2i] and b[2i+1], which lie at or
            // after i.
            b[i] = pair;
        }
        b.resize(merged);
    }
    width_ *= 2;
}

StateDensity::StateDensity(std::int32_t cellsPerAxis) : limit_(std::max(cellsPerAxis, 2)) {}

StateDensity::Axis StateDensity::Cover(Axis axis, std::int64_t value, std::int32_t limit) {
    for (;;) {
        const std::int64_t cell = value >> axis.shift;
        if (axis.count == 0) {
            return Axis{cell, 1, axis.shift};
        }
        const std::int64_t last = axis.first + axis.count - 1;
        if (cell >= axis.first && cell <= last) {
            return axis;
        }
        // Grow with some slack so that a slowly drifting run does not regrid every cycle.
        const std::int64_t slack = std::max<std::int64_t>(axis.count / 2, 1);
        std::int64_t first = axis.first;
        std::int64_t end = last + 1;
        if (cell < first) {
            first = std::max<std::int64_t>(0, std::min(cell, first - slack));
        } else {
            end = std::max(cell + 1, end + slack);
        }
        // The grown range fits within the limit.
        if (end - first <= limit) {
            return Axis{first, static_cast<std::int32_t>(end - first), axis.shift};
        }
        // Without slack the range would fit, so the tight cover is taken.
        if (std::max(cell + 1, last + 1) - std::min(cell, axis.first) <= limit) {
            const std::int64_t tight = std::min(cell, axis.first);
            return Axis{tight, static_cast<std::int32_t>(std::max(cell + 1, last + 1) - tight),
                        axis.shift};
        }
        // Too wide even without slack: cells of twice the size.
        axis.first >>= 1;
        axis.count = static_cast<std::int32_t>((last >> 1) - axis.first + 1);
        ++axis.shift;
    }
}

void StateDensity::Add(std::int32_t fish, std::int32_t sharks) {
    const Axis fishAxis = Cover(fish_, fish, limit_);
    const Axis sharkAxis = Cover(sharks_, sharks, limit_);
    // The counts are rebuilt only when an axis changed.
    if (fishAxis.first != fish_.first || fishAxis.count != fish_.count ||
        fishAxis.shift != fish_.shift || sharkAxis.first != sharks_.first ||
        sharkAxis.count != sharks_.count || sharkAxis.shift != sharks_.shift) {
        Regrid(fishAxis, sharkAxis);
    }
    const auto i = static_cast<std::size_t>((fish >> fish_.shift) - fish_.first);
    const auto j = static_cast<std::size_t>((sharks >> sharks_.shift) - sharks_.first);
    // Counts are stored row by row, one row for each shark cell.
    ++counts_[j * static_cast<std::size_t>(fish_.count) + i];
    ++total_;
}

void StateDensity::Regrid(Axis fish, Axis sharks) {
    std::vector<std::uint64_t> counts(static_cast<std::size_t>(fish.count) *
                                      static_cast<std::size_t>(sharks.count));
    for (std::int32_t j = 0; j < sharks_.count; ++j) {
        for (std::int32_t i = 0; i < fish_.count; ++i) {
            const std::uint64_t n = Count(i, j);
            if (n == 0) {
                continue;
            }
            // New axes only widen or double their cells, so each old cell lies whole inside one
            // new cell. Mapping its start value finds that cell.
            const std::int64_t fishStart = (fish_.first + i) << fish_.shift;
            const std::int64_t sharkStart = (sharks_.first + j) << sharks_.shift;
            const auto ni = static_cast<std::size_t>((fishStart >> fish.shift) - fish.first);
            const auto nj = static_cast<std::size_t>((sharkStart >> sharks.shift) - sharks.first);
            counts[nj * static_cast<std::size_t>(fish.count) + ni] += n;
        }
    }
    fish_ = fish;
    sharks_ = sharks;
    counts_ = std::move(counts);
}

// Cells outside the grid count as 0.
std::uint64_t StateDensity::Count(std::int32_t i, std::int32_t j) const {
    if (i < 0 || j < 0 || i >= fish_.count || j >= sharks_.count) {
        return 0;
    }
    return counts_[static_cast<std::size_t>(j) * static_cast<std::size_t>(fish_.count) +
                   static_cast<std::size_t>(i)];
}

std::uint64_t StateDensity::Highest() const {
    return counts_.empty() ? 0 : *std::max_element(counts_.begin(), counts_.end());
}

RecentCycles::RecentCycles(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void RecentCycles::Add(const CycleCounts& counts) {
    if (ring_.size() < capacity_) {
        ring_.push_back(counts);
        return;
    }
    // Once full, the oldest entry is overwritten and next_ moves to the new oldest.
    ring_[next_] = counts;
    next_ = (next_ + 1) % capacity_;
}

// The ring is read from next_, the oldest entry, to the end and then from the start. Before the
// ring is full, next_ is 0 and the order is the one written.
std::vector<CycleCounts> RecentCycles::InOrder() const {
    std::vector<CycleCounts> ordered(ring_.begin() + static_cast<std::ptrdiff_t>(next_),
                                     ring_.end());
    ordered.insert(ordered.end(), ring_.begin(),
                   ring_.begin() + static_cast<std::ptrdiff_t>(next_));
    return ordered;
}

}  // namespace kelvane
