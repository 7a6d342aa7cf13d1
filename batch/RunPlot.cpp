#include "RunPlot.h"

#include "Plot.h"
#include "PlotCommand.h"

namespace kelvane {

namespace {

// Every run streamed into one plot as it is delivered; the plot keeps only its bounded
// summaries of the runs, and the plan decides the chart: one run's, or a sweep's.
class StreamedPlot final : public RunPlot {
public:
    explicit StreamedPlot(const SweepPlan& plan)
        : plot_(PlotContextOf(plan)), path_(plan.Request().plotPath) {}
    void Add(const PlannedRun& run, const std::vector<CycleCounts>& cycles) override {
        plot_.BeginRun(PlotRunOf(run));
        for (const CycleCounts& c : cycles) {
            plot_.Cycle(c);
        }
        plot_.EndRun();
    }
    // Without a run (a shard that has none) the page says so, still a valid file.
    void WriteTo(std::ostream& out) override { DrawPlot(plot_, out, path_); }

private:
    Plot plot_;
    std::string path_;
};

}  // namespace

std::unique_ptr<RunPlot> RunPlot::For(const SweepPlan& plan) {
    return std::make_unique<StreamedPlot>(plan);
}

}  // namespace kelvane
