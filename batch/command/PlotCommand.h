#pragma once

#include <iosfwd>
#include <string>

#include "BatchOptions.h"

namespace kelvane {

// `--from TABLE --plot FILE [--summary FILE]`: draws the plot of a table written before,
// running nothing. A missing or malformed table (or summary) is refused with exit code 2
// and one line naming the file and line; a plot that cannot be written gives exit code 1.
int PlotFromTable(const BatchRequest& request, std::ostream& err);

}  // namespace kelvane
