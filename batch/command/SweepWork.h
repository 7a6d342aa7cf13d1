#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "BatchOptions.h"
#include "FieldMeasures.h"
#include "FieldOutputs.h"
#include "Output.h"
#include "ProgressLine.h"
#include "RunPlot.h"
#include "RunSummary.h"
#include "StatsStream.h"
#include "SweepFolder.h"
#include "SweepPlan.h"

namespace kelvane {

// What a finished run hands to the writers: its rows are in its spill file; its summary
// when this process ran it (a run kept from an earlier process has none yet).
struct FinishedRun {
    PlannedRun run;
    std::optional<RunSummary> summary;
    std::int64_t cycles = 0;  // computed by this process
    bool replay = false;      // a kept run run again for the plot and the statistics alone
    bool skipped = false;     // not run: its combination's replicates stopped before it
};

// Where the work writes: the table, and the summary, the plot and the statistics when asked
// for.
struct WorkOutputs {
    Output* table = nullptr;
    bool longTable = false;  // the table is the long one (WritesLongTable)
    Output* summary = nullptr;
    RunPlot* plot = nullptr;
    std::int64_t every = 1;  // the table keeps chronon 1, every K-th after it and the last
    // The field's snapshots and movie, with the chronons they take (nothing: none asked).
    FieldOutputs* fields = nullptr;
    FieldRecording fieldRecording;
    StatsStream* stats = nullptr;
    // The kept runs are run again for the plot and the statistics before the work goes on:
    // a table that keeps every K-th chronon (K > 1) cannot give them every cycle back.
    bool replaysKept = false;
    // The spatial measures every run writes to its measures file (MeasuresSpillPath) at
    // chronon 1, every measureEvery-th after it and its last (none selected: no file).
    MeasureSelection measures = {};
    std::int64_t measureEvery = 1;
};

// The measures a --measures table takes (none without one; all when --measure is not given).
MeasureSelection MeasuresOf(const BatchRequest& request);
// The file of run `run`'s rows of the measures table, kept in the sweep's folder until the
// sweep is complete (CopyMeasures), also across --resume.
std::string MeasuresSpillPath(const SweepFolder& folder, std::int64_t run);
// Appends the measures files of the shard's runs to `out` in run order, each run a frame, and
// hands each row, as numbers, to `onRow` when given.
void CopyMeasures(const SweepPlan& plan, const SweepFolder& folder, Output& out,
                  const std::function<void(const std::vector<double>&)>& onRow = nullptr);

// Writes the table: the long one for a sweep or --long, else the three columns of a run.
bool WritesLongTable(const SweepPlan& plan, const BatchRequest& request);

// Runs the shard's runs from the `start.runs`-th on, `threads` at a time. Each run writes
// its rows to its spill file in `folder` as it goes (a kept run of an earlier process is
// taken as it is), and the layers the field's outputs take to a spill file beside it; the
// runs are delivered in run order: their rows appended to the table (the rows --every
// keeps, each run one compressed frame), their summary rows to the summary, their cycles
// read back for the plot, their layers to the snapshots and the movie. With
// `outputs.replaysKept`, the kept runs run first once more, their cycles into the plot and
// the statistics alone (the progress counts them as runs to do). A kept folder
// gets a checkpoint about every second and when the work stops for any reason. When the
// plan's replicates stop early, the runs a combination skips are delivered as nothing (no
// rows, no summary row), and the checkpoint keeps the stop's state. Returns the runs of the
// shard taken, kept ones included. Throws a WriteFailure or Interrupted when the work
// cannot go on.
std::int64_t RunWork(const SweepPlan& plan, const SweepFolder& folder, const Checkpoint& start,
                     const WorkOutputs& outputs, unsigned threads, ProgressLine& progressLine);

// Hands the runs a kept table holds (the checkpoint's runs, in its first bytes) to the
// plot and the statistics (those of `outputs` that are there), for a resumed sweep. Returns
// the errno of a failed read, 0 on success.
int ReplayTable(const SweepPlan& plan, const Checkpoint& kept, const std::string& path,
                const WorkOutputs& outputs);

}  // namespace kelvane
