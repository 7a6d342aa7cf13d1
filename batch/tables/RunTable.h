#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

#include "BatchError.h"
#include "RunStream.h"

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
void ReadRunTable(std::istream& in, const std::string& file, RunStream& stream,
                  const std::map<std::int64_t, SummaryRow>* summary = nullptr,
                  const std::string& summaryFile = {});

}  // namespace kelvane
