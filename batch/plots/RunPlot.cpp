/*
 * Adapts a batch plan to a Plot so the run loop can feed it. At construction, PlotContextOf turns
 * the SweepPlan into the plot's context and page metadata. BeginRun, Cycle and EndRun then pass
 * each run through to the Plot, with PlotRunOf copying a planned run's number, seed and settings.
 * WriteTo draws the finished plot into the caller's stream in the format named by the stored
 * path's extension, and the path also names the file in the error.
 */
#include "RunPlot.h"

#include <optional>

#include "BatchError.h"

#include "SweepConfig.h"

namespace kelvane {

PlotRun PlotRunOf(const PlannedRun& run) {
    PlotRun plotted;
    plotted.number = run.number;
    plotted.seed = run.seed;
    plotted.settings = run.settings;
    return plotted;
}

PlotContext PlotContextOf(const SweepPlan& plan) {
    PlotContext context;
    context.chronons = plan.Request().chronons;
    // Only a sweep records a base seed in the context; the title and the metadata below show the
    // plan's base seed in either case.
    if (plan.IsSweep()) {
        context.baseSeed = plan.BaseSeed();
    }
    const ShardChoice& shard = plan.Request().shard;
    // A note is written only for a real split: with index 2 and count 4 it reads "shard 2/4",
    // while a count of 1 leaves the note empty.
    if (shard.count > 1) {
        context.note = "shard " + std::to_string(shard.index) + "/" + std::to_string(shard.count);
    }
    context.stopRule = StopRuleText(plan.Request().noStop);
    // The context is built from the whole plan, so TotalOutcomes can say "all" of the runs rather
    // than listing the run numbers drawn.
    context.runsKnown = true;
    PlotMetadata& m = context.metadata;
    m.title = (plan.IsSweep() ? "Kelvane sweep, base seed " : "Kelvane run, seed ") +
              std::to_string(plan.BaseSeed());
    m.software = "kelvane-batch " KELVANE_VERSION;
    m.items = {
        {"Base seed", std::to_string(plan.BaseSeed())},
        {"Seed derivation", kRunSeedDerivation},
        {"Stop rule", context.stopRule},
        {"Runs", std::to_string(plan.ShardRunCount()) + " of " + std::to_string(plan.RunCount()) +
                     " in " + std::to_string(plan.CombinationCount()) + " combinations"},
        {"Options", SweepConfigText(plan)}};
    return context;
}

void DrawPlot(const Plot& plot, std::ostream& out, const std::string& path) {
    const std::optional<PlotFormat> format = PlotFormatOf(path);
    // A write that failed is reported when the file is closed, with its cause.
    if (!format || (!plot.Draw(out, *format).ok && out)) {
        throw WriteFailure("--plot: could not draw '" + path + "'");
    }
}

RunPlot::RunPlot(const SweepPlan& plan, std::string path, bool oneRowMap)
    : plot_([&plan, oneRowMap] {
          PlotContext context = PlotContextOf(plan);
          context.oneRowMap = oneRowMap;
          return context;
      }()),
      path_(std::move(path)) {}

std::unique_ptr<RunPlot> RunPlot::For(const SweepPlan& plan, const std::string& path,
                                      bool oneRowMap) {
    return std::make_unique<RunPlot>(plan, path, oneRowMap);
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
