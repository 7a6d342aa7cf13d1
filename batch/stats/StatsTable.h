#pragma once

// The statistics as a table: one row per combination, its parameter columns first, then the
// columns named by StatsColumns. One definition of every column, which the CSV file and the
// Python module's arrays both take.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ReplicateStatistics.h"

namespace kelvane::stats {

struct StatsColumn {
    std::string name;
    bool count;  // always present and a whole number (runs, events), else any double or none
};

// runs, fish_extinct, fish_extinct_low, fish_extinct_high, ..., lag.
const std::vector<StatsColumn>& StatsColumns();

// The values of StatsColumns for one combination; nothing where a value does not exist (an
// interval from fewer than 2 values, a median the curve does not reach, a period no run
// shows). Counts are whole numbers.
std::vector<std::optional<double>> StatsValues(const CombinationStatistics& combination);

// The shortest text that reads back as the same double ("12", "0.25", "1.9599639845400538").
std::string NumberText(double value);

// The header, then a row per combination in their order; `parameterColumns` names the
// combinations' parameters in the order of their values.
void WriteStatsTable(std::ostream& out, const std::vector<std::string>& parameterColumns,
                     const ReplicateStatistics& statistics);

}  // namespace kelvane::stats
