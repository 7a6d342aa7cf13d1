/*
 * Turns one combination's tallies into what its plot shows: the share of runs that ended as
 * RanOut, the mean fish and shark counts over the runs that supplied one, and a one-line summary
 * of how the runs ended.
 */
#include "SweepTrack.h"

#include <algorithm>

namespace kelvane {

double CombinationTrack::Coexisting() const {
    // With zero runs the share is 0 rather than a division by zero. For example, 3 of 4 runs
    // ending as RanOut give 0.75.
    return runs == 0 ? 0 : static_cast<double>(Ended(RunEnd::RanOut)) / static_cast<double>(runs);
}

std::optional<double> CombinationTrack::FishMean() const {
    if (fishMeanRuns == 0) {
        return std::nullopt;
    }
    return fishMeanSum / static_cast<double>(fishMeanRuns);
}

std::optional<double> CombinationTrack::SharksMean() const {
    if (sharksMeanRuns == 0) {
        return std::nullopt;
    }
    return sharksMeanSum / static_cast<double>(sharksMeanRuns);
}

std::string CombinationTrack::OutcomeText() const {
    std::string text = std::to_string(runs) + (runs == 1 ? " run" : " runs");
    std::string events;
    // RanOut is not listed, so only the three extinction-style ends appear. With 3 runs and 2
    // FishExtinct ends, the text reads "3 runs: 2 " followed by that end's RunEndText.
    for (const RunEnd end : {RunEnd::FishExtinct, RunEnd::FieldFullOfFish, RunEnd::SharksExtinct}) {
        if (Ended(end) > 0) {
            events +=
                (events.empty() ? "" : ", ") + std::to_string(Ended(end)) + " " + RunEndText(end);
        }
    }
    return text + ": " + (events.empty() ? "no extinction" : events);
}

}  // namespace kelvane
