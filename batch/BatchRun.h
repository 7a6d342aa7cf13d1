#pragma once

#include <iosfwd>

#include "BatchOptions.h"

namespace kelvane {

// Places a population and runs a continuous run as the window would: the given number
// of cycles, each a RunCycle with a step requested, ending early when the extinction
// rule fires (unless noStop). Writes chronon,fish,sharks per cycle as the labels show
// them. Returns the number of cycles run.
std::int64_t RunBatch(const BatchSettings& settings, std::uint32_t seed, std::ostream& out);

}  // namespace kelvane
