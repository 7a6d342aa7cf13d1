#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

#include "BatchRun.h"
#include "SweepPlan.h"

namespace kelvane {

// What a plot sees of the work: every run of the shard once, in run order, with the
// counts of all its cycles, then the file to draw into. Runs are not held in memory while
// the sweep goes on: the cycles are read back from the run's spill file when the run is
// delivered (and, after --resume, from the table kept so far), so a plot holds one run's
// cycles at a time plus what it keeps of its own.
class RunPlot {
public:
    virtual ~RunPlot() = default;
    virtual void Add(const PlannedRun& run, const std::vector<CycleCounts>& cycles) = 0;
    virtual void WriteTo(std::ostream& out) = 0;

    // The plot of a plan: the chart of its one run, or the grid of a sweep.
    static std::unique_ptr<RunPlot> For(const SweepPlan& plan);
};

}  // namespace kelvane
