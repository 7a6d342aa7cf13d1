#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BatchOptions.h"
#include "Output.h"
#include "Plot.h"

namespace kelvane {

// One chart --plot-dir writes: its path and its staged file, drawn and not yet committed.
struct ChartOutput {
    std::string path;
    std::unique_ptr<Output> file;
};

// Makes --plot-dir's folder when it is missing, before any run; throws a Refusal naming the
// folder and the cause when it cannot be made or written to.
void PrepareChartFolder(const std::string& folder);

// Draws every chart of `plot` (Plot::Charts) into a staged file of its own in --plot-dir,
// in --plot-format at --plot-size; the caller closes and commits them with the other
// outputs. Throws a WriteFailure naming the file when one cannot be written or drawn.
std::vector<ChartOutput> WriteCharts(const Plot& plot, const BatchRequest& request);

}  // namespace kelvane
