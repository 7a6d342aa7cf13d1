/*
 * Writes the SVG chart of a single run. The title carries the run number and seed, and Describe
 * supplies the parameter line. The series is thinned by DrawnCycles, and the minima and maxima
 * found in one pass size two charts. The left chart plots fish and sharks over chronons from zero.
 * The right chart plots sharks against fish, each axis on its own range. Each chart's group is
 * opened by ChartArea::Open and closed here before the document is written out.
 */
#include "PopulationPlot.h"

#include <algorithm>

#include "ChartArea.h"
#include "SvgDocument.h"

namespace kelvane {

std::string PopulationPlot::Describe(const BatchSettings& s) {
    return "fish " + std::to_string(s.fishPercent) + " %, sharks " +
           std::to_string(s.sharkPercent) + " %, fish breed " + std::to_string(s.fishBreed) +
           ", shark breed " + std::to_string(s.sharkBreed) + ", fasting " +
           std::to_string(s.fasting) + ", variant 2 " + (s.variant2 ? "on" : "off");
}

std::vector<std::size_t> PopulationPlot::DrawnCycles(std::size_t count) {
    std::vector<std::size_t> drawn;
    // An empty series gives no indices, which also keeps drawn.back() below from being reached on
    // an empty vector.
    if (count == 0) {
        return drawn;
    }
    // The stride is the ceiling of count / kMaxPoints: up to 4000 cycles give stride 1 and every
    // cycle. 10000 cycles give stride 3, with indices 0, 3, ..., 9999.
    const std::size_t stride = (count + kMaxPoints - 1) / kMaxPoints;
    for (std::size_t i = 0; i < count; i += stride) {
        drawn.push_back(i);
    }
    // The last cycle is added when the stride skips it. With 8001 cycles, stride 3 stops at 7998,
    // so 8000 is appended.
    if (drawn.back() != count - 1) {
        drawn.push_back(count - 1);
    }
    return drawn;
}

void PopulationPlot::WriteRun(std::ostream& out, const PlannedRun& run,
                              const std::vector<CycleCounts>& series) {
    constexpr double kWidth = 1120;
    constexpr double kHeight = 480;
    SvgDocument svg(kWidth, kHeight);
    svg.Text(kWidth / 2, 26,
             "Kelvane run " + std::to_string(run.number) + ", seed " + std::to_string(run.seed),
             {{"font-size", "17"}, {"font-weight", "bold"}, {"text-anchor", "middle"}});
    svg.Text(kWidth / 2, 48, Describe(run.settings),
             {{"font-size", "13"}, {"text-anchor", "middle"}, {"fill", "#333"}});

    const std::vector<std::size_t> drawn = DrawnCycles(series.size());
    // An empty series falls back to chronon 1 so the axis ranges below still get finite ends.
    double firstChronon = series.empty() ? 1 : series.front().chronon;
    double lastChronon = series.empty() ? 1 : series.back().chronon;
    std::int32_t minFish = 0, maxFish = 0, minSharks = 0, maxSharks = 0;
    for (std::size_t k = 0; k < series.size(); ++k) {
        const CycleCounts& c = series[k];
        // The extremes are seeded from the first cycle rather than from zero, so a phase range
        // need not include zero; with no cycles they all stay 0.
        minFish = k == 0 ? c.fish : std::min(minFish, c.fish);
        maxFish = k == 0 ? c.fish : std::max(maxFish, c.fish);
        minSharks = k == 0 ? c.sharks : std::min(minSharks, c.sharks);
        maxSharks = k == 0 ? c.sharks : std::max(maxSharks, c.sharks);
    }

    // Over time: both populations on one scale from zero.
    const ChartArea time(90, 80, 610, 330, AxisRange::Nice(firstChronon - 1, lastChronon, 6),
                         AxisRange::Nice(0, std::max(maxFish, maxSharks), 6));
    // The x range starts one before the first chronon, so chronons 1..1000 give Nice(0, 1000, 6):
    // 0..1000 in steps of 200.
    time.Open(svg, "over-time", "chronon", "animals", 12);
    SvgDocument::Points fish, sharks;
    for (const std::size_t i : drawn) {
        fish.emplace_back(time.X(series[i].chronon), time.Y(series[i].fish));
        sharks.emplace_back(time.X(series[i].chronon), time.Y(series[i].sharks));
    }
    svg.Polyline(fish, {{"id", "fish"}, {"stroke", kFishColour}, {"stroke-width", "1.5"}});
    svg.Polyline(sharks, {{"id", "sharks"}, {"stroke", kSharkColour}, {"stroke-width", "1.5"}});
    // Legend in the top right corner of the chart.
    const double lx = time.X(time.XRange().max) - 110;
    // The legend box is 100 by 46 and sits 10 pixels inside the chart's top right corner, over the
    // lines already drawn.
    const double ly = time.Y(time.YRange().max) + 10;
    svg.Rect(lx, ly, 100, 46, {{"fill", "white"}, {"fill-opacity", "0.85"}, {"stroke", "#999"}});
    svg.Line(lx + 8, ly + 15, lx + 34, ly + 15, {{"stroke", kFishColour}, {"stroke-width", "3"}});
    svg.Text(lx + 42, ly + 19, "fish", {{"font-size", "12"}});
    svg.Line(lx + 8, ly + 33, lx + 34, ly + 33, {{"stroke", kSharkColour}, {"stroke-width", "3"}});
    svg.Text(lx + 42, ly + 37, "sharks", {{"font-size", "12"}});
    // Closes the over-time group that time.Open left open, so the legend belongs to that group.
    svg.CloseGroup();

    // Phase plot: each population on its own range.
    const ChartArea phase(810, 80, 280, 330, AxisRange::Nice(minFish, maxFish, 4),
                          AxisRange::Nice(minSharks, maxSharks, 6));
    // Each axis covers only the span its population reaches. A population that never changes gets
    // a one-unit span from Nice.
    phase.Open(svg, "phase-plot", "fish", "sharks", 12);
    SvgDocument::Points cycle;
    for (const std::size_t i : drawn) {
        cycle.emplace_back(phase.X(series[i].fish), phase.Y(series[i].sharks));
    }
    svg.Polyline(
        cycle,
        {{"id", "phase"}, {"stroke", "#6a3d9a"}, {"stroke-width", "1"}, {"stroke-opacity", "0.8"}});
    // The start dot marks the first cycle and the end dot the last, since DrawnCycles always keeps
    // both.
    if (!cycle.empty()) {
        svg.Circle(cycle.front().first, cycle.front().second, 4,
                   {{"id", "phase-start"}, {"fill", "#2ca02c"}});
        svg.Circle(cycle.back().first, cycle.back().second, 4,
                   {{"id", "phase-end"}, {"fill", "black"}});
    }
    // Right-aligned with the phase chart's right edge, just above its frame, which starts at y 80.
    svg.Text(phase.X(phase.XRange().max), 72, "green dot: start, black dot: end",
             {{"font-size", "11"}, {"text-anchor", "end"}, {"fill", "#555"}});
    svg.CloseGroup();
    // Nothing reaches out until the whole document is built.
    svg.WriteTo(out);
}

}  // namespace kelvane
