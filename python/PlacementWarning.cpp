#include "PlacementWarning.h"

#include <string>

#include "CallArguments.h"
#include "Grid.h"
#include "RuleArithmetic.h"

namespace kelvane {

void WarnOfPlacement(const std::vector<std::int32_t>& fishPercents,
                     const std::vector<std::int32_t>& sharkPercents) {
    const int edge = StandardFieldEdge;
    std::int64_t overAsking = 0;
    std::string example;
    for (const std::int32_t fishPercent : fishPercents) {
        for (const std::int32_t sharkPercent : sharkPercents) {
            const std::int64_t fishAsked = PopulationCount(edge, fishPercent);
            const std::int64_t sharksAsked = PopulationCount(edge, sharkPercent);
            const auto [fish, sharks] = PlacedPopulation(edge, fishPercent, sharkPercent);
            if (fish == fishAsked && sharks == sharksAsked) {
                continue;
            }
            if (++overAsking == 1) {
                example = "fish_percent " + std::to_string(fishPercent) + " and shark_percent " +
                          std::to_string(sharkPercent) + " ask for " + std::to_string(fishAsked) +
                          " fish and " + std::to_string(sharksAsked) + " sharks on " +
                          std::to_string(edge * edge) + " cells: " + std::to_string(fish) +
                          " fish and " + std::to_string(sharks) + " sharks are placed";
            }
        }
    }
    if (overAsking == 0) {
        return;
    }
    const std::size_t pairs = fishPercents.size() * sharkPercents.size();
    if (overAsking > 1) {
        example += " (" + std::to_string(overAsking - 1) + " more of the " + std::to_string(pairs) +
                   " percentage pairs also place fewer than asked)";
    }
    Warn(PyExc_UserWarning, example);
}

}  // namespace kelvane
