/*
 * Builds a run's summary one cycle at a time: why it ended, the chronon it ended at, and the min,
 * max and mean populations after settling.
 */
#include "RunSummary.h"

#include <algorithm>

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

void RunSummary::Tally::Add(std::int32_t value) {
    // The first value sets both bounds, so no sentinel is needed.
    min = count == 0 ? value : std::min(min, value);
    max = count == 0 ? value : std::max(max, value);
    sum += value;
    ++count;
}

void RunSummary::Add(const CycleCounts& counts) {
    ++cycles_;
    lastChronon_ = counts.chronon;
    // Only the first matching cycle sets the end, checked in the order fish extinct, full of fish,
    // sharks extinct. Until then endChronon_ follows each cycle, so a run that never ends reports
    // its last chronon.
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
    // Skips the first kSettlingCycles cycles; the one after them is the first tallied.
    if (cycles_ > kSettlingCycles) {
        fish_.Add(counts.fish);
        sharks_.Add(counts.sharks);
    }
}

std::optional<PopulationSpread> RunSummary::Spread(const Tally& tally) const {
    if (tally.count == 0) {
        return std::nullopt;
    }
    // Values 10, 11 and 13 give min 10, max 13 and mean 11.33. The spread is nullopt when every
    // cycle fell within settling.
    return PopulationSpread{tally.min, tally.max,
                            static_cast<double>(tally.sum) / static_cast<double>(tally.count)};
}

}  // namespace kelvane
