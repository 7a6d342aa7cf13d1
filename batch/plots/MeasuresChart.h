#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "PlotFormat.h"
#include "PlotMetadata.h"
#include "SettledMeasures.h"
#include "SweepPlan.h"

namespace kelvane {

// The page of a sweep's spatial measures over the settled stretch (the measured chronons
// after RunSummary::kSettlingCycles): per combination, the patch-size distribution of fish
// and of sharks (patches per field in each logarithmic bin) and g(r) fish–fish, shark–shark
// and fish–shark, each run's mean over its settled chronons averaged over the combination's
// runs, with the 95 % Student-t band across those runs.
class MeasuresChart {
public:
    // `columns`: the header of the measures table (MeasuresTable::Header).
    explicit MeasuresChart(std::vector<std::string> columns);

    // One row of the table as numbers (NaN for an empty cell), the runs' rows in run order.
    void Row(const std::vector<double>& values);
    // Where the page came from, carried in the file as every plot carries it (PlotMetadata.h).
    void SetMetadata(PlotMetadata metadata) { metadata_ = std::move(metadata); }
    // Draws the page; false when it could not be written.
    bool Draw(std::ostream& out, PlotFormat format);

private:
    std::vector<std::string> columns_;
    // The curves' points, each a column: bins of fish, of sharks, g ff, ss, fs.
    stats::SettledMeasures points_;
    PlotMetadata metadata_;
};

// The metadata of the measures page of `plan`: the sweep plot's (RunPlot's PlotContextOf),
// titled as the page of its spatial measures.
PlotMetadata MeasuresPlotMetadata(const SweepPlan& plan);

}  // namespace kelvane
