#pragma once

#include <cstdint>
#include <functional>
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

    // Reads back the first `bytes` bytes (all for -1) of rows written by AppendCycle, in
    // either table: for each row its run number (0 in the three-column table) and its
    // counts, in order; header lines are skipped. Returns the errno of a failed read, 0
    // on success.
    static int ReadRows(const std::string& path, std::int64_t bytes,
                        const std::function<void(std::int64_t, const CycleCounts&)>& onRow);
};

}  // namespace kelvane
