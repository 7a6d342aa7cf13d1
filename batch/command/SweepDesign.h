#pragma once

// A sweep over a design instead of the full grid: the rows of --design FILE, of a --sample or
// of the points a --sensitivity study needs, and the indices that study writes.

#include <iosfwd>
#include <string>
#include <vector>

#include "BatchOptions.h"
#include "ReplicateStatistics.h"

namespace kelvane {

// The request with its design when one is asked for (--design, --sample or --sensitivity):
// the distinct combinations, in the order of their first point. A sample over the values
// given draws its Latin hypercube and Morris's trajectories from `seed`, the sweep's base
// seed, so that the seed on record makes the same design again. Throws a Refusal for a
// design file that cannot be read or is refused, or a sample without a range.
BatchRequest WithDesign(const BatchRequest& request, std::uint32_t seed);

// The indices of a --sensitivity study: one row per outcome of the statistics table and
// parameter varied, with the values of `columns` after the outcome and the parameter (NaN:
// none). For sobol, S1,S1_low,S1_high,ST,ST_low,ST_high; for morris, mu,mu_star,sigma. An
// outcome is a statistic of each combination: the share of its runs for an event
// (fish_extinct, ...), the value for a mean, the median survival, the period, amplitude and
// lag. An outcome that a combination lacks or that does not vary has no indices.
struct StudyIndices {
    bool sobol = true;
    std::vector<std::string> columns;
    struct Row {
        std::string outcome;
        std::string parameter;
        std::vector<double> values;
    };
    std::vector<Row> rows;
};

StudyIndices ComputeIndices(const BatchRequest& request, std::uint32_t seed,
                            const stats::ReplicateStatistics& statistics);

// The indices as CSV: outcome,parameter and the columns; a missing value is an empty field.
void WriteIndices(std::ostream& out, const StudyIndices& indices);

// A bar chart of the indices, a panel per outcome that has them (the format by `plotPath`'s
// extension): S1 and ST with their intervals, or mu* and sigma. Throws a WriteFailure when
// it cannot be drawn.
void DrawIndices(std::ostream& out, const std::string& plotPath, const StudyIndices& indices);

}  // namespace kelvane
