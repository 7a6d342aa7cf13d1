#pragma once

// The statistics as a table: one row per combination, its parameter columns first, then the
// columns named by StatsColumns. One definition of every column, which the CSV file and the
// Python module's arrays both take.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ReplicateStatistics.h"
#include "SettledMeasures.h"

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

// The measures table's columns the statistics summarise (RunSchema::MeasureStatsColumns)
// that `header` has, gathered over the settled stretch of each run.
SettledMeasures MeasuresForStats(const std::vector<std::string>& header);

// The columns a sweep's measures add after StatsColumns: measured_runs, then for each column
// M `measures` gathers: M, M_sd, M_low, M_high (as fish_mean, fish_sd, fish_mean_low,
// fish_mean_high are to the settled fish).
std::vector<StatsColumn> MeasureStatsColumns(const SettledMeasures& measures);
// Their values for the combination with `parameters`: none measured gives 0 runs and nothing.
std::vector<std::optional<double>> MeasureStatsValues(const SettledMeasures& measures,
                                                      const std::vector<std::int32_t>& parameters);

// The shortest text that reads back as the same double ("12", "0.25", "1.9599639845400538").
std::string NumberText(double value);

// The header, then a row per combination in their order; `parameterColumns` names the
// combinations' parameters in the order of their values. With `measures`, each row ends
// with the measures' columns (MeasureStatsColumns).
void WriteStatsTable(std::ostream& out, const std::vector<std::string>& parameterColumns,
                     const ReplicateStatistics& statistics,
                     const SettledMeasures* measures = nullptr);

}  // namespace kelvane::stats
