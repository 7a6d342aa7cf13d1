#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlotCanvas.h"
#include "PlotMetadata.h"
#include "PopulationTrack.h"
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
};

// What a drawn plot looks like, for checks of its layout.
struct DrawnPlot {
    bool ok = false;
    double width = 0;
    double height = 0;
    std::vector<Box> textBoxes;
    std::vector<std::string> texts;  // as drawn, in the order of textBoxes
};

// The chart of a stream of runs. One run: its populations over time (a band of minimum
// to maximum with the mean inside once there are more cycles than pixels) and its phase
// plot. More: a panel per combination of parameters (the mean of its replicates with its
// confidence band, ended runs carried forward at their final state, the replicates thin
// behind it), the fish's survival curves and, when two or more parameters vary, maps of how
// often both species lived to the end and of the fish's period. Past kPanelLimit
// combinations only the maps are drawn. Memory stays bounded by the number of
// combinations, not by the length of the runs.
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

    std::int64_t Horizon() const;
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

private:
    PlotContext context_;
    std::int64_t runs_ = 0;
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
    CycleCounts last_;
    std::int64_t cycles_ = 0;
};

}  // namespace kelvane
