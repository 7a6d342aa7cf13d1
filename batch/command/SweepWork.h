#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "BatchOptions.h"
#include "Output.h"
#include "ProgressLine.h"
#include "RunPlot.h"
#include "RunSummary.h"
#include "SweepFolder.h"
#include "SweepPlan.h"

namespace kelvane {

// What a finished run hands to the writers: its rows are in its spill file; its summary
// when this process ran it (a run kept from an earlier process has none yet).
struct FinishedRun {
    PlannedRun run;
    std::optional<RunSummary> summary;
    std::int64_t cycles = 0;  // computed by this process
};

// Where the work writes: the table, and the summary and the plot when asked for.
struct WorkOutputs {
    Output* table = nullptr;
    bool longTable = false;  // the table is the long one (WritesLongTable)
    Output* summary = nullptr;
    RunPlot* plot = nullptr;
};

// Writes the table: the long one for a sweep or --long, else the three columns of a run.
bool WritesLongTable(const SweepPlan& plan, const BatchRequest& request);

// Runs the shard's runs from the `start.runs`-th on, `threads` at a time. Each run writes
// its rows to its spill file in `folder` as it goes (a kept run of an earlier process is
// taken as it is); the runs are delivered in run order: their rows appended to the table,
// their summary rows to the summary, their cycles read back for the plot. A kept folder
// gets a checkpoint about every second and when the work stops for any reason. Throws a
// WriteFailure or Interrupted when the work cannot go on.
void RunWork(const SweepPlan& plan, const SweepFolder& folder, const Checkpoint& start,
             const WorkOutputs& outputs, unsigned threads, ProgressLine& progressLine);

// Hands the runs a kept table holds (the checkpoint's runs, in its first bytes) to the
// plot, for a resumed sweep. Returns the errno of a failed read, 0 on success.
int ReplayTable(const SweepPlan& plan, const Checkpoint& kept, const std::string& path,
                RunPlot& plot);

}  // namespace kelvane
