/*
 * Turns a run's cycles into its summary row: Add records the first ending event and pools both
 * populations once the settling cycles are past, and Spread reads a pooled bucket back.
 */
#include "RunSummary.h"

namespace kelvane {

const char* RunEndText(RunEnd end) {
    switch (end) {
        case RunEnd::FishExtinct:
            return "fish extinct";
        case RunEnd::FieldFullOfFish:
            return "field full of fish";
        case RunEnd::SharksExtinct:
            return "sharks extinct";
        case RunEnd::RanOut:
            break;
    }
    return "ran out";
}

void RunSummary::Add(const CycleCounts& counts) {
    ++cycles_;
    lastChronon_ = counts.chronon;
    // Only the first event is kept. The fish checks come first, so a cycle with a full field and
    // no sharks counts as FieldFullOfFish. endChronon_ follows every cycle until an event freezes
    // it.
    if (end_ == RunEnd::RanOut) {
        if (counts.fish == 0) {
            end_ = RunEnd::FishExtinct;
        } else if (counts.fish == LiveCellCount()) {
            end_ = RunEnd::FieldFullOfFish;
        } else if (counts.sharks == 0) {
            end_ = RunEnd::SharksExtinct;
        }
        endChronon_ = counts.chronon;
    }
    // Cycle 101 is the first one pooled, so a run of 150 cycles pools 50 of them.
    if (cycles_ > kSettlingCycles) {
        fish_.Add(counts.fish);
        sharks_.Add(counts.sharks);
    }
}

std::optional<PopulationSpread> RunSummary::Spread(const BucketSpread& settled) {
    if (settled.cycles == 0) {
        return std::nullopt;
    }
    return PopulationSpread{settled.min, settled.max, settled.Mean()};
}

}  // namespace kelvane
