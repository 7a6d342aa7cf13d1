#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "BatchRun.h"
#include "RuleParameters.h"
#include "RunSummary.h"
#include "SweepPlan.h"

namespace kelvane {

// The text of the sweep's two tables: the long table, one row per run and cycle, and the
// summary, one row per run. Numbers are written without locale; means with two decimals.
class SweepCsv {
public:
    // The columns a run repeats on each of its rows: run, seed and the parameters (their
    // columns in kRuleParameters).
    static constexpr std::size_t kRunColumnCount = 2 + kParameterCount;
    static std::string_view RunColumnName(std::size_t column);
    static constexpr std::size_t kLongColumnCount = kRunColumnCount + 3;  // chronon,fish,sharks
    static constexpr std::size_t kSummaryColumnCount = kRunColumnCount + 9;

    // The header of one run's table (chronon,fish,sharks) and of a sweep's long table.
    static const char* RunHeader();
    static const char* LongHeader();
    // The columns a run repeats on each of its rows, up to and including the comma
    // before the chronon.
    static std::string RunColumns(const PlannedRun& run);
    static void AppendCycle(std::string& out, const std::string& runColumns,
                            const CycleCounts& counts);

    // The summary's header: the run columns, then cycles,end,end_chronon and the extremes
    // and means of both populations.
    static const char* SummaryHeader();
    static std::string SummaryRow(const PlannedRun& run, const RunSummary& summary);

    // Reads back the first `bytes` bytes (all for -1) of rows written by AppendCycle, in
    // either table: for each row its run number (0 in the three-column table) and its
    // counts, in order; header lines are skipped. Returns the errno of a failed read, 0
    // on success.
    static int ReadRows(const std::string& path, std::int64_t bytes,
                        const std::function<void(std::int64_t, const CycleCounts&)>& onRow);
};

// Whether a table thinned with --every K keeps the row of `chronon`: chronon 1 and every
// K-th after it (1, 1 + K, 1 + 2K, ...); each run's last row is kept too, wherever it is.
inline bool KeptChronon(std::int64_t chronon, std::int64_t every) {
    return (chronon - 1) % every == 0;
}
// "every 10th chronon", "every 2nd chronon": the rows such a table keeps, in words.
std::string EveryKthChronon(std::int64_t every);

// RunOcean writing the table of one run: its header, then chronon,fish,sharks per cycle.
std::int64_t RunBatch(const BatchSettings& settings, std::uint32_t seed, std::ostream& out);

}  // namespace kelvane
