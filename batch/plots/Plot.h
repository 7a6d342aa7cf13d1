#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FigureSize.h"
#include "PlotCanvas.h"
#include "PlotMetadata.h"
#include "PopulationTrack.h"
#include "RunRanges.h"
#include "RunStream.h"
#include "RunSummary.h"
#include "StatsStream.h"
#include "SweepTrack.h"

namespace kelvane {

// What the plot of a single run keeps: bounded whatever the run's length.
struct RunDetail {
    // Runs up to this many cycles show their whole path in the phase plot; longer ones a
    // density of the states they visited, with the last few cycles' path on top.
    static constexpr std::size_t kPathLimit = 4000;
    static constexpr std::size_t kRecent = 2048;
    static constexpr std::size_t kResolution = 500;

    PlotRun run;
    BucketSeries series{kResolution};
    StateDensity density;
    RecentCycles recent{kRecent};
    std::vector<CycleCounts> path;  // emptied once the run is longer than kPathLimit
    bool pathComplete = true;
};

// Where a plot came from, for its title.
struct PlotContext {
    std::optional<std::int64_t> chronons;  // the requested length, when known
    std::optional<std::uint32_t> baseSeed;
    std::string note;       // e.g. "shard 2/8"
    std::string stopRule;   // in words, when known
    PlotMetadata metadata;  // carried in the file; empty when nothing is known
    // Whether the runs streamed are known to be all the runs drawn from (a plan's, or a
    // summary's that the table was checked against). Otherwise the heading names the runs
    // exactly and never says "all".
    bool runsKnown = false;
    // A sweep of one parameter draws its one-row maps also when it has panels.
    bool oneRowMap = false;
};

// What a drawn plot looks like, for checks of its layout.
struct DrawnPlot {
    bool ok = false;
    double width = 0;
    double height = 0;
    std::vector<Box> textBoxes;
    std::vector<std::string> texts;  // as drawn, in the order of textBoxes
};

// One chart of a plot drawn as a file of its own (see Plot::Charts).
struct PlotChart {
    enum class Kind { Populations, Phase, Panel, Survival, OutcomeShares, OutcomeMap, PeriodMap };
    Kind kind = Kind::Populations;
    ParameterValues combination{};  // a panel's
    std::size_t group = 0;          // a map's, in the order the page draws them
    // Its file's name without the extension, lower case, words joined by '-':
    // "populations", "phase-plot", "populations-fish-breed-3", "survival",
    // "outcome-shares", "outcome-map-fasting-3", "period-map".
    std::string name;
};

// The chart of a stream of runs. One run: its populations over time (a band of minimum
// to maximum with the mean inside once there are more cycles than pixels) and its phase
// plot. More: a panel per combination of parameters (the mean of its replicates still
// going with its confidence band over the same runs, the replicates thin behind it), the fish's
// survival curves and, when two or more parameters vary, maps of how often both species lived to
// the end and of the fish's period. Past kPanelLimit combinations only the maps are drawn. Memory
// stays bounded by the number of combinations, not by the length of the runs.
class Plot : public RunStream {
public:
    static constexpr std::size_t kPanelLimit = 100;

    explicit Plot(PlotContext context = {});
    ~Plot() override;
    Plot(Plot&&) noexcept = default;
    Plot& operator=(Plot&&) noexcept = default;

    void BeginRun(const PlotRun& run) override;
    void Cycle(const CycleCounts& counts) override;
    void EndRun(const std::optional<RunOutcome>& known = std::nullopt) override;

    // Draws the plot of everything streamed so far.
    DrawnPlot Draw(std::ostream& out, PlotFormat format) const;

    // The charts of the page, each to be drawn alone: a run's populations and phase plot; a
    // sweep's panel per combination and survival chart (while it has panels), a sweep of one
    // parameter's outcome shares, and each outcome map and period map.
    std::vector<PlotChart> Charts() const;
    // Draws one of Charts() alone. Without a figure size, at the size it has on the page,
    // showing the same texts; with one, on a page of that size whose smallest text is the
    // figure's type size, the layout (ticks, legends, map labels) fitted to the room.
    DrawnPlot DrawChart(const PlotChart& chart, std::ostream& out, PlotFormat format,
                        const std::optional<FigureSize>& figure = std::nullopt) const;

    std::int64_t Horizon() const;
    const PlotContext& Context() const { return context_; }
    const RunDetail* Single() const { return runs_ == 1 ? single_.get() : nullptr; }
    const RunSummary& SingleSummary() const { return singleSummary_; }
    // The combinations in order of their parameters.
    const std::map<ParameterValues, CombinationTrack>& Combinations() const {
        return combinations_;
    }
    bool HasPanels() const { return panels_; }
    // The parameters that take more than one value, in run-number order.
    std::vector<Parameter> Swept() const;
    // The statistics of a combination streamed so far (never null for a key of
    // Combinations()).
    const stats::CombinationStatistics* StatisticsOf(const ParameterValues& key) const;
    // The run numbers streamed so far.
    const RunNumbers& Numbers() const { return numbers_; }

private:
    PlotContext context_;
    std::int64_t runs_ = 0;
    RunNumbers numbers_;
    std::int64_t longest_ = 0;
    bool panels_ = true;
    std::map<ParameterValues, CombinationTrack> combinations_;
    std::unique_ptr<RunDetail> single_;
    RunSummary singleSummary_;
    StatsStream statistics_;

    // The run being streamed.
    CombinationTrack* combination_ = nullptr;
    BucketSeries* replicate_ = nullptr;
    RunSummary summary_;
    std::int64_t cycles_ = 0;
};

}  // namespace kelvane
