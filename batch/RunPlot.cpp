/*
 * Forwards a plan's runs and cycles to one Plot built from the plan's plot context, and draws that
 * plot under the plan's requested plot path when written out.
 */
#include "RunPlot.h"

#include "PlotCommand.h"

namespace kelvane {

RunPlot::RunPlot(const SweepPlan& plan)
    : plot_(PlotContextOf(plan)), path_(plan.Request().plotPath) {}

std::unique_ptr<RunPlot> RunPlot::For(const SweepPlan& plan) {
    return std::make_unique<RunPlot>(plan);
}

void RunPlot::BeginRun(const PlannedRun& run) {
    plot_.BeginRun(PlotRunOf(run));
}

void RunPlot::Cycle(const CycleCounts& counts) {
    plot_.Cycle(counts);
}

void RunPlot::EndRun() {
    plot_.EndRun();
}

void RunPlot::WriteTo(std::ostream& out) {
    DrawPlot(plot_, out, path_);
}

}  // namespace kelvane
