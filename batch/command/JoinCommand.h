#pragma once

#include <iosfwd>

#include "BatchOptions.h"

namespace kelvane {

// `--join PART...` with the options of the whole sweep: checks the parts its shards wrote
// against the plan and writes the joined table and summary, as one machine would have
// written them. Throws a Refusal naming the first problem (and then nothing is written),
// a WriteFailure when an output cannot be written.
void JoinParts(const BatchRequest& request, std::ostream& out);

}  // namespace kelvane
