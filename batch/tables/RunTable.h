#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <string>

#include "RunStream.h"

namespace kelvane {

// A table that cannot be read: the message names the file, the line and the cause.
class TableError : public std::runtime_error {
public:
    TableError(const std::string& file, std::int64_t line, const std::string& cause);
};

// A run as its summary row describes it.
struct SummaryRow {
    PlotRun run;
    RunOutcome outcome;
};

// The summary table (`--summary`), by run number. Throws TableError.
std::map<std::int64_t, SummaryRow> ReadSummaryTable(std::istream& in, const std::string& file);

// Streams a table the batch runner wrote into `stream`: the three-column table of one run
// (chronon,fish,sharks), or the long table of a sweep, also shards joined into one (a
// repeated header line is skipped; the rows of a run must be together, starting at
// chronon 1 and one chronon apart). With `summary`, every run must have its row there,
// with the same seed and parameters, and the plot takes its outcome from that row; a
// three-column table takes its seed and parameters from a summary of one row.
// Throws TableError at the first problem.
void ReadRunTable(std::istream& in, const std::string& file, RunStream& stream,
                  const std::map<std::int64_t, SummaryRow>* summary = nullptr,
                  const std::string& summaryFile = {});

}  // namespace kelvane
