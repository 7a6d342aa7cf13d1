#pragma once

// The statistics of a sweep fed as a stream of runs, in run order, and written as the
// --stats table: one row per combination of parameters, in the order of their first runs.
// Every figure comes from the runs' cycles (a summary row handed to EndRun agrees with them,
// but rounds its means), and the measures' columns from the rows of the measures table.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ReplicateStatistics.h"
#include "RunStream.h"
#include "RunSummary.h"
#include "SettledMeasures.h"

namespace kelvane {

// A run's ending as the statistics take it: from its summary row when the caller has one,
// else from its counts. Chronons start at 1, so a run's last chronon is its cycle count.
stats::RunEnding StatsEnding(const RunOutcome& outcome);

// The parameters of a combination as the statistics key them, in the table's column order.
std::vector<std::int32_t> StatsParameters(const BatchSettings& settings);

// The parameters' columns, as the tables name them (fish_percent, ..., variant2).
const std::vector<std::string>& StatsParameterColumns();

class StatsStream : public RunStream {
public:
    void BeginRun(const PlotRun& run) override;
    void Cycle(const CycleCounts& counts) override;
    void EndRun(const std::optional<RunOutcome>& known = std::nullopt) override;

    const stats::ReplicateStatistics& Statistics() const { return statistics_; }
    // False once a run came without its parameters (a three-column table read alone): its
    // row would name parameters no one knows.
    bool Described() const { return described_; }
    // The rows of the sweep's measures table, its `header` first and then each row as numbers
    // (NaN for an empty cell), runs in run order: the table written ends with their columns
    // (stats::MeasureStatsColumns) once EndMeasures took the last row. Without them it has
    // none.
    void BeginMeasures(const std::vector<std::string>& header);
    void MeasuresRow(const std::vector<double>& values);
    void EndMeasures();
    // The gathered measures, null when the sweep measured none.
    const stats::SettledMeasures* Measures() const { return measures_ ? &*measures_ : nullptr; }

    // The header and a row per combination streamed so far.
    void Write(std::ostream& out) const;

private:
    stats::ReplicateStatistics statistics_{RunSummary::kSettlingCycles};
    RunSummary summary_;
    bool described_ = true;
    std::optional<stats::SettledMeasures> measures_;
};

}  // namespace kelvane
