#pragma once

#include <string>

#include "BatchRun.h"
#include "RunSummary.h"
#include "SweepPlan.h"

namespace kelvane {

// The text of the sweep's two tables: the long table, one row per run and cycle, and the
// summary, one row per run. Numbers are written without locale; means with two decimals.
class SweepCsv {
public:
    static const char* LongHeader();
    // The columns a run repeats on each of its rows, up to and including the comma
    // before the chronon.
    static std::string RunColumns(const PlannedRun& run);
    static void AppendCycle(std::string& out, const std::string& runColumns,
                            const CycleCounts& counts);

    static const char* SummaryHeader();
    static std::string SummaryRow(const PlannedRun& run, const RunSummary& summary);
};

}  // namespace kelvane
