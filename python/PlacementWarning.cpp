/*
 * Builds a shortfall message from the fish and shark percent lists, labelled with their Python
 * argument names, and issues it as a UserWarning only when non-empty.
 */
#include "PlacementWarning.h"

#include <string>

#include "CallArguments.h"
#include "PlacementShortfall.h"

namespace kelvane {

void WarnOfPlacement(const std::vector<std::int32_t>& fishPercents,
                     const std::vector<std::int32_t>& sharkPercents) {
    const std::string line = ShortfallText(FindPlacementShortfall(fishPercents, sharkPercents),
                                           "fish_percent", "shark_percent");
    if (!line.empty()) {
        Warn(PyExc_UserWarning, line);
    }
}

}  // namespace kelvane
