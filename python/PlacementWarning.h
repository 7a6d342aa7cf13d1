#pragma once

#include <cstdint>
#include <vector>

namespace kelvane {

// Warns (a Python UserWarning at the caller's line) when percentages ask for more animals
// than the live field holds: the model then places fewer, as the batch runner also says.
// The line gives the numbers asked for and placed of the first pair of percentages that
// over-asks, and how many more of all the pairs do.
void WarnOfPlacement(const std::vector<std::int32_t>& fishPercents,
                     const std::vector<std::int32_t>& sharkPercents);

}  // namespace kelvane
