#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

#include "BatchError.h"
#include "RunStream.h"
#include "RunSummary.h"

namespace kelvane {

// A table that cannot be read: the message names the file, the line and the cause. A
// table given as input is refused with it (exit 2).
class TableError : public Refusal {
public:
    TableError(const std::string& file, std::int64_t line, const std::string& cause);
};

// A run as its summary row describes it.
struct SummaryRow {
    PlotRun run;
    RunOutcome outcome;
    std::int64_t line = 0;  // in the summary file
};

// The summary table (`--summary`), by run number. Throws TableError.
std::map<std::int64_t, SummaryRow> ReadSummaryTable(std::istream& in, const std::string& file);

// How the rows of a run differ from what its summary row says, e.g. "has 1412 cycles
// here, 2000" (the caller names the rows' and the summary's lines), or nothing when they
// agree. `rows` followed the rows the table holds, `lastChronon` is the chronon of its
// last row. Where those are every chronon, cycles, end event, end chronon and settled
// means must all agree; where they were thinned (fewer rows than chronons, the last one
// kept), the cycles must, and an event the rows show must not come before the summary's.
std::optional<std::string> RowsDisagreeWith(const RunSummary& rows, std::int64_t lastChronon,
                                            const RunOutcome& said);

// Streams a table the batch runner wrote into `stream`: the three-column table of one run
// (chronon,fish,sharks), or the long table of a sweep, also shards joined into one (a
// repeated header line is skipped; the rows of a run must be together, starting at
// chronon 1 and one chronon apart; blank lines may only end the file). With `summary`,
// table and summary must hold the same runs, each with the same seed and parameters, and
// the same cycles, end event, end chronon and settled means as the table's rows give;
// the plot takes its outcome from the summary row. A three-column table takes its seed
// and parameters from a summary of one row, whose other columns must fit the rows too.
// Throws TableError at the first problem: in the table at the line where the run's rows
// end, in the summary at the row of a run the table lacks.
//
// A table written with --every K (`every` > 1) holds of each run chronon 1, every K-th
// after it (1, 1 + K, ...) and the run's last chronon, which may come sooner; any other
// row is refused as a missing or extra row is. Its summary is checked for the runs' length
// only: the rows do not hold what the other columns were made of.
void ReadRunTable(std::istream& in, const std::string& file, RunStream& stream,
                  const std::map<std::int64_t, SummaryRow>* summary = nullptr,
                  const std::string& summaryFile = {}, std::int64_t every = 1);

}  // namespace kelvane
