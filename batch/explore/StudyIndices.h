#pragma once

// A sensitivity study of the model: the combinations it runs (Saltelli's points or Morris's
// trajectories over the values given) and the indices it finds from their statistics. Every
// host's study: the batch runner's --sensitivity and the Python module's sensitivity().

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "ReplicateStatistics.h"
#include "SweepRequest.h"

namespace kelvane::explore {

// A study: "sobol" (Saltelli's n (d + 2) points) or "morris" (n trajectories of d + 1
// points, drawn from `seed`, the sweep's base seed, so that the seed on record makes the
// same study again), over the parameters the request varies.
struct Study {
    std::string method;
    std::size_t count = 0;
    std::uint32_t seed = 0;
};

// The distinct combinations the study runs, in the order of their first point. Empty when
// the request varies no parameter.
std::vector<DesignRow> StudyDesign(const SweepRequest& request, const Study& study);

// The indices of a study: one row per outcome of the statistics table and parameter varied,
// with the values of `columns` after the outcome and the parameter (NaN: none). For sobol,
// S1,S1_low,S1_high,ST,ST_low,ST_high; for morris, mu,mu_star,sigma. An outcome is a
// statistic of each combination: the share of its runs for an event (fish_extinct, ...), the
// value for a mean, the median survival, the period, amplitude and lag. An outcome that a
// combination lacks or that does not vary has no indices.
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

// The indices from the statistics of the runs of StudyDesign(request, study).
StudyIndices ComputeIndices(const SweepRequest& request, const Study& study,
                            const stats::ReplicateStatistics& statistics);

// The indices as CSV: outcome,parameter and the columns; a missing value is an empty field.
void WriteIndices(std::ostream& out, const StudyIndices& indices);

}  // namespace kelvane::explore
