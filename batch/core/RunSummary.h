#pragma once

#include <cstdint>
#include <optional>

#include "BatchRun.h"
#include "PopulationTrack.h"

namespace kelvane {

// How a run ended: the first of the events the labels showed, or none before the run
// ran out of cycles. Under the extinction rule the fish events also stop the run; the
// sharks dying out does not, but it decides the run's fate (the fish then fill the field).
enum class RunEnd { FishExtinct, FieldFullOfFish, SharksExtinct, RanOut };

const char* RunEndText(RunEnd end);

// Minimum, maximum and mean of one population over the cycles after the settling ones.
struct PopulationSpread {
    std::int32_t min = 0;
    std::int32_t max = 0;
    double mean = 0;
};

// Follows a run cycle by cycle and keeps what its summary row needs, in constant space.
class RunSummary {
public:
    // Cycles at the start of a run that the statistics leave out: the population is still
    // settling from its random placement.
    static constexpr std::int64_t kSettlingCycles = 100;

    void Add(const CycleCounts& counts);

    std::int64_t Cycles() const { return cycles_; }
    RunEnd End() const { return end_; }
    // The chronon of the event that ended the run, or the last chronon shown when it ran
    // out (0 when no cycle ran).
    std::int32_t EndChronon() const { return end_ == RunEnd::RanOut ? lastChronon_ : endChronon_; }
    // Nothing when the run had no cycle after the settling ones.
    std::optional<PopulationSpread> Fish() const { return Spread(fish_); }
    std::optional<PopulationSpread> Sharks() const { return Spread(sharks_); }

private:
    // The cycles after the settling ones, pooled as one bucket.
    static std::optional<PopulationSpread> Spread(const BucketSpread& settled);

    std::int64_t cycles_ = 0;
    RunEnd end_ = RunEnd::RanOut;
    std::int32_t endChronon_ = 0;
    std::int32_t lastChronon_ = 0;
    BucketSpread fish_;
    BucketSpread sharks_;
};

}  // namespace kelvane
