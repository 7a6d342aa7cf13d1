#pragma once

// A sweep over a design instead of the full grid: the rows of --design FILE, of a --sample or
// of the points a --sensitivity study needs (explore/'s StudyDesign), and the chart of the
// indices that study writes.

#include <iosfwd>
#include <string>
#include <vector>

#include "BatchOptions.h"
#include "StudyIndices.h"

namespace kelvane {

// The request with its design when one is asked for (--design, --sample or --sensitivity):
// the distinct combinations, in the order of their first point. A sample over the values
// given draws its Latin hypercube and Morris's trajectories from `seed`, the sweep's base
// seed, so that the seed on record makes the same design again. Throws a Refusal for a
// design file that cannot be read or is refused, or a sample without a range.
BatchRequest WithDesign(const BatchRequest& request, std::uint32_t seed);

// The study a --sensitivity asks for, its Morris trajectories drawn from `seed`.
explore::Study StudyOf(const BatchRequest& request, std::uint32_t seed);

// A bar chart of the indices, a panel per outcome that has them (the format by `plotPath`'s
// extension): S1 and ST with their intervals, or mu* and sigma. Throws a WriteFailure when
// it cannot be drawn.
void DrawIndices(std::ostream& out, const std::string& plotPath,
                 const explore::StudyIndices& indices);

}  // namespace kelvane
