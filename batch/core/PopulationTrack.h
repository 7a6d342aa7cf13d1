#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BatchRun.h"

namespace kelvane {

// One bucket of consecutive cycles of one population: its extremes and its sum.
struct BucketSpread {
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int64_t sum = 0;
    std::int64_t cycles = 0;

    void Add(std::int32_t value);
    void Merge(const BucketSpread& later);
    double Mean() const {
        return cycles == 0 ? 0 : static_cast<double>(sum) / static_cast<double>(cycles);
    }
};

// Fish and sharks of a run of any length in bounded space: consecutive cycles are pooled
// into buckets of a common width, which doubles (pairs of buckets merge, exactly) whenever
// the buckets would exceed twice `resolution`. So no extreme is ever lost: bucket k holds
// the minimum, maximum and sum of cycles k * width .. (k + 1) * width - 1.
class BucketSeries {
public:
    explicit BucketSeries(std::size_t resolution);

    void Add(const CycleCounts& counts);

    std::int64_t Width() const { return width_; }
    std::int64_t Cycles() const { return cycles_; }
    std::int32_t FirstChronon() const { return firstChronon_; }
    const std::vector<BucketSpread>& Fish() const { return fish_; }
    const std::vector<BucketSpread>& Sharks() const { return sharks_; }

private:
    void Coarsen();

    std::size_t resolution_;
    std::int64_t width_ = 1;
    std::int64_t cycles_ = 0;
    std::int32_t firstChronon_ = 1;
    std::vector<BucketSpread> fish_;
    std::vector<BucketSpread> sharks_;
};

// How often a run visited each (fish, sharks) state, in cells of a power-of-two size on
// each axis that grow (cells merge, exactly) when the visited range would need more than
// `cellsPerAxis` of them. Bounded space whatever the run's length.
class StateDensity {
public:
    explicit StateDensity(std::int32_t cellsPerAxis = 192);

    void Add(std::int32_t fish, std::int32_t sharks);

    // Cell (i, j) covers fish FishCellStart() + i * FishCellSize() .. + FishCellSize() - 1,
    // and likewise for sharks; Count(i, j) is 0 outside the visited range.
    std::int32_t FishCellCount() const { return fish_.count; }
    std::int32_t SharkCellCount() const { return sharks_.count; }
    std::int64_t FishCellStart() const { return fish_.first << fish_.shift; }
    std::int64_t SharkCellStart() const { return sharks_.first << sharks_.shift; }
    std::int64_t FishCellSize() const { return std::int64_t{1} << fish_.shift; }
    std::int64_t SharkCellSize() const { return std::int64_t{1} << sharks_.shift; }
    std::uint64_t Count(std::int32_t i, std::int32_t j) const;
    std::uint64_t Highest() const;
    std::uint64_t Total() const { return total_; }

private:
    // Cells first .. first + count - 1 of size 2^shift.
    struct Axis {
        std::int64_t first = 0;
        std::int32_t count = 0;
        int shift = 0;
    };
    void Regrid(Axis fish, Axis sharks);
    static Axis Cover(Axis axis, std::int64_t value, std::int32_t limit);

    std::int32_t limit_;
    Axis fish_;
    Axis sharks_;
    std::vector<std::uint64_t> counts_;  // fish cell fastest
    std::uint64_t total_ = 0;
};

// The last `capacity` cycles of a run, oldest first.
class RecentCycles {
public:
    explicit RecentCycles(std::size_t capacity);
    void Add(const CycleCounts& counts);
    std::vector<CycleCounts> InOrder() const;

private:
    std::vector<CycleCounts> ring_;
    std::size_t capacity_;
    std::size_t next_ = 0;
};

}  // namespace kelvane
