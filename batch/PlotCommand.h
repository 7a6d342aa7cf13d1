#pragma once

#include <iosfwd>
#include <string>

#include "BatchOptions.h"
#include "Plot.h"
#include "SweepPlan.h"

namespace kelvane {

// How a planned run and a plan appear on a plot.
PlotRun PlotRunOf(const PlannedRun& run);
PlotContext PlotContextOf(const SweepPlan& plan);

// Draws `plot` into `out` in the format that `path`'s extension names (checked when the
// options were read). Throws std::runtime_error naming --plot when cairo fails; a failed
// write only leaves `out` failed, for the file's owner to report with its cause.
void DrawPlot(const Plot& plot, std::ostream& out, const std::string& path);

// `--from TABLE --plot FILE [--summary FILE]`: draws the plot of a table written before,
// running nothing. A missing or malformed table (or summary) is refused with exit code 2
// and one line naming the file and line; a plot that cannot be written gives exit code 1.
int PlotFromTable(const BatchRequest& request, std::ostream& err);

}  // namespace kelvane
