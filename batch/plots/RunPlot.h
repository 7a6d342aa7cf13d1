#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "BatchRun.h"
#include "Plot.h"
#include "SweepPlan.h"

namespace kelvane {

// How a planned run and a plan appear on a plot.
PlotRun PlotRunOf(const PlannedRun& run);
PlotContext PlotContextOf(const SweepPlan& plan);

// Draws `plot` into `out` in the format that `path`'s extension names (checked when the
// options were read). Throws a WriteFailure naming --plot when cairo fails; a failed
// write only leaves `out` failed, for the file's owner to report with its cause.
void DrawPlot(const Plot& plot, std::ostream& out, const std::string& path);

// What a plot sees of the work: every run of the shard once, in run order, its cycles
// streamed in chronon order between BeginRun and EndRun, then the file to draw into. Runs
// are not held in memory while the sweep goes on: the cycles are streamed as they are read
// back from the run's spill file when the run is delivered (and, after --resume, from the
// table kept so far), and the plot keeps only its bounded summaries of them, so its memory
// does not grow with the length of the runs.
class RunPlot {
public:
    // The plot of a plan, drawn into a file at `path` (its extension names the format): the
    // chart of its one run, or the grid of a sweep.
    // `oneRowMap`: a sweep of one parameter draws its maps too (PlotContext).
    RunPlot(const SweepPlan& plan, std::string path, bool oneRowMap = false);
    static std::unique_ptr<RunPlot> For(const SweepPlan& plan, const std::string& path,
                                        bool oneRowMap = false);

    void BeginRun(const PlannedRun& run);
    void Cycle(const CycleCounts& counts);
    void EndRun();

    // Without a run (a shard that has none) the page says so, still a valid file.
    void WriteTo(std::ostream& out);
    // What was streamed, for the charts drawn one to a file.
    const Plot& Drawn() const { return plot_; }

private:
    Plot plot_;
    std::string path_;
};

}  // namespace kelvane
