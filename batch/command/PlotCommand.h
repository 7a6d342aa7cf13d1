#pragma once

#include "BatchOptions.h"

namespace kelvane {

// `--from TABLE --plot FILE [--summary FILE]`: draws the plot of a table written before,
// running nothing. A missing or malformed table (or summary) is refused (a Refusal: one
// line naming the file and line); a plot that cannot be written throws a WriteFailure.
void PlotFromTable(const BatchRequest& request);

}  // namespace kelvane
