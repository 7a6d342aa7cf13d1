/*
 * Checks every pair of fish and shark percentages against what the standard field places, and
 * turns the first pair that over-asks into one line naming the host's flags.
 */
#include "PlacementShortfall.h"

#include "Grid.h"
#include "RuleArithmetic.h"

namespace kelvane {

PlacementShortfall FindPlacementShortfall(const std::vector<std::int32_t>& fishPercents,
                                          const std::vector<std::int32_t>& sharkPercents) {
    const int edge = StandardFieldEdge;
    PlacementShortfall found;
    for (const std::int32_t fishPercent : fishPercents) {
        for (const std::int32_t sharkPercent : sharkPercents) {
            ++found.pairs;
            // A pair over-asks when the placed counts differ from the asked counts for either
            // animal.
            const std::int64_t fishAsked = PopulationCount(edge, fishPercent);
            const std::int64_t sharksAsked = PopulationCount(edge, sharkPercent);
            const auto [fish, sharks] = PlacedPopulation(edge, fishPercent, sharkPercent);
            if (fish == fishAsked && sharks == sharksAsked) {
                continue;
            }
            // Every over-asking pair is counted, but only the first one's numbers are kept. For
            // example, 3 fish and 4 shark percentages give 12 pairs.
            if (++found.overAsking == 1) {
                found.fishPercent = fishPercent;
                found.sharkPercent = sharkPercent;
                found.fishAsked = fishAsked;
                found.sharksAsked = sharksAsked;
                found.fishPlaced = fish;
                found.sharksPlaced = sharks;
            }
        }
    }
    return found;
}

std::string ShortfallText(const PlacementShortfall& s, const std::string& fishName,
                          const std::string& sharkName) {
    if (s.overAsking == 0) {
        return {};
    }
    // The field size is computed in 64 bits, so the product of the edges cannot overflow.
    const std::int64_t cells = std::int64_t{StandardFieldEdge} * StandardFieldEdge;
    std::string line = fishName + " " + std::to_string(s.fishPercent) + " and " + sharkName + " " +
                       std::to_string(s.sharkPercent) + " ask for " + std::to_string(s.fishAsked) +
                       " fish and " + std::to_string(s.sharksAsked) + " sharks on " +
                       std::to_string(cells) + " cells: " + std::to_string(s.fishPlaced) +
                       " fish and " + std::to_string(s.sharksPlaced) + " sharks are placed";
    // The first pair is told in full; the rest are only counted.
    if (s.overAsking > 1) {
        line += " (" + std::to_string(s.overAsking - 1) + " more of the " +
                std::to_string(s.pairs) + " percentage pairs also place fewer than asked)";
    }
    return line;
}

}  // namespace kelvane
