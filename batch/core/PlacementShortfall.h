#pragma once

// Percentages that ask for more animals than the live field holds. The model then places
// fewer (PlacedPopulation) and the runs go on with what was placed; every host says so in
// one line, with its own names for the two percentages.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvane {

struct PlacementShortfall {
    std::int64_t pairs = 0;       // the pairs of percentages looked at
    std::int64_t overAsking = 0;  // those of them that place fewer than asked
    // The first pair that over-asks, with what it asks for and what is placed.
    std::int32_t fishPercent = 0;
    std::int32_t sharkPercent = 0;
    std::int64_t fishAsked = 0;
    std::int64_t sharksAsked = 0;
    std::int64_t fishPlaced = 0;
    std::int64_t sharksPlaced = 0;
};

// Looks at every pair of the percentages on the standard field.
PlacementShortfall FindPlacementShortfall(const std::vector<std::int32_t>& fishPercents,
                                          const std::vector<std::int32_t>& sharkPercents);

// The line that tells it ("--fish-percent 90 and --shark-percent 20 ask for ... (3 more of
// the 12 percentage pairs also place fewer than asked)"), with the host's names of the two
// percentages; empty when no pair over-asks.
std::string ShortfallText(const PlacementShortfall& shortfall, const std::string& fishName,
                          const std::string& sharkName);

}  // namespace kelvane
