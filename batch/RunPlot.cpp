#include "RunPlot.h"

#include "PopulationPlot.h"
#include "SweepPlot.h"

namespace kelvane {

namespace {

// One run: the plot needs all of its cycles at once.
class SingleRunPlot final : public RunPlot {
public:
    explicit SingleRunPlot(const SweepPlan& plan) : run_(plan.Run(1)) {}
    void Add(const PlannedRun& run, const std::vector<CycleCounts>& cycles) override {
        run_ = run;
        cycles_ = cycles;
    }
    // Without a run (a shard that has none) the axes are empty, still a valid file.
    void WriteTo(std::ostream& out) override { PopulationPlot::WriteRun(out, run_, cycles_); }

private:
    PlannedRun run_;
    std::vector<CycleCounts> cycles_;
};

class SweepRunPlot final : public RunPlot {
public:
    explicit SweepRunPlot(const SweepPlan& plan) : plot_(plan) {}
    void Add(const PlannedRun& run, const std::vector<CycleCounts>& cycles) override {
        plot_.Add(run.combination, cycles);
    }
    void WriteTo(std::ostream& out) override { plot_.WriteTo(out); }

private:
    SweepPlot plot_;
};

}  // namespace

std::unique_ptr<RunPlot> RunPlot::For(const SweepPlan& plan) {
    if (plan.IsSweep()) {
        return std::make_unique<SweepRunPlot>(plan);
    }
    return std::make_unique<SingleRunPlot>(plan);
}

}  // namespace kelvane
