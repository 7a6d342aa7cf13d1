#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "BatchRun.h"
#include "Plot.h"
#include "SweepPlan.h"

namespace kelvane {

// What a plot sees of the work: every run of the shard once, in run order, its cycles
// streamed in chronon order between BeginRun and EndRun, then the file to draw into. Runs
// are not held in memory while the sweep goes on: the cycles are streamed as they are read
// back from the run's spill file when the run is delivered (and, after --resume, from the
// table kept so far), and the plot keeps only its bounded summaries of them, so its memory
// does not grow with the length of the runs.
class RunPlot {
public:
    // The plot of a plan: the chart of its one run, or the grid of a sweep.
    explicit RunPlot(const SweepPlan& plan);
    static std::unique_ptr<RunPlot> For(const SweepPlan& plan);

    void BeginRun(const PlannedRun& run);
    void Cycle(const CycleCounts& counts);
    void EndRun();

    // Without a run (a shard that has none) the page says so, still a valid file.
    void WriteTo(std::ostream& out);

private:
    Plot plot_;
    std::string path_;
};

}  // namespace kelvane
