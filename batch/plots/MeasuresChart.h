#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "MeanInterval.h"
#include "PlotFormat.h"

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
    // Draws the page; false when it could not be written.
    bool Draw(std::ostream& out, PlotFormat format);

private:
    struct Combination {
        std::string label;
        std::vector<stats::Moments> values;  // per curve point: the runs' settled means
    };
    void EndRun();

    std::vector<std::string> columns_;
    std::vector<std::size_t> points_;  // the columns drawn: bins of fish, of sharks, g ff, ss, fs
    std::size_t runColumn_ = 0;
    std::size_t chrononColumn_ = 0;
    std::vector<Combination> combinations_;
    std::map<std::vector<double>, std::size_t> index_;
    // The run being read.
    double run_ = -1;
    std::size_t combination_ = 0;
    std::vector<double> sums_;
    std::vector<std::int64_t> counts_;
};

}  // namespace kelvane
