/*
 * Accumulates the fish and shark counts of finished runs per combination and draws them as an SVG
 * grid of small charts, one per combination of the plan, all on one shared scale. The constructor
 * fixes a bucket width from the plan's chronon count. Add folds one run's cycle series into its
 * combination's per-bucket sums and sample counts. WriteTo divides each sum by its count to get
 * the means it draws. The plan is held by reference and must outlive the plot; combinations may be
 * added in any order, and WriteTo draws every combination the plan counts, including ones never
 * added.
 */
#include "SweepPlot.h"

#include <algorithm>
#include <cmath>

#include "ChartArea.h"
#include "PopulationPlot.h"
#include "SvgDocument.h"

namespace kelvane {

namespace {

// The swept parameters of a combination, which name its chart; the others go in the title.
std::string Label(const BatchRequest& r, const BatchSettings& s, bool swept) {
    // With swept true it names the parameters whose request lists more than one value; with false,
    // the rest. E.g. fish percents {10, 20} and a single shark percent: the chart label gets the
    // fish part and the title gets the shark part, each showing the value held in `s`.
    std::string text;
    auto add = [&text, swept](bool isSwept, const std::string& part) {
        if (isSwept == swept) {
            text += (text.empty() ? "" : ", ") + part;
        }
    };
    add(r.fishPercent.size() > 1, "fish " + std::to_string(s.fishPercent) + " %");
    add(r.sharkPercent.size() > 1, "sharks " + std::to_string(s.sharkPercent) + " %");
    add(r.fishBreed.size() > 1, "fish breed " + std::to_string(s.fishBreed));
    add(r.sharkBreed.size() > 1, "shark breed " + std::to_string(s.sharkBreed));
    add(r.fasting.size() > 1, "fasting " + std::to_string(s.fasting));
    add(r.variant2.size() > 1, std::string("variant 2 ") + (s.variant2 ? "on" : "off"));
    return text;
}

}  // namespace

// Ceiling of chronons / kPointsPerChart, at least 1: 1000 chronons give (1000 + 399) / 400 = 3, so
// 334 buckets. Any count from 1 to 400 gives 1, and 0 chronons still gives 1 rather than a zero
// divisor in Add.
SweepPlot::SweepPlot(const SweepPlan& plan)
    : plan_(plan),
      bucketWidth_(std::max<std::int64_t>(
          1, (plan.Request().chronons + kPointsPerChart - 1) / kPointsPerChart)) {}

void SweepPlot::Add(std::int64_t combination, const std::vector<CycleCounts>& series) {
    // operator[] makes a zeroed Means the first time a combination is seen; a run is counted even
    // when its series is empty.
    Means& means = combinations_[combination];
    ++means.runs;
    for (std::size_t k = 0; k < series.size(); ++k) {
        // Cycle k shows chronon k + 1: runs start at chronon 1 and step once per cycle.
        const auto bucket = static_cast<std::size_t>(static_cast<std::int64_t>(k) / bucketWidth_);
        // The three vectors grow together and stay equal in length. A longer run extends them,
        // while a shorter one adds nothing to later buckets, so their samples stay lower and the
        // mean there is over the runs that got that far. E.g. with width 3, cycle 7 falls in
        // bucket 2.
        if (bucket >= means.samples.size()) {
            means.fish.resize(bucket + 1);
            means.sharks.resize(bucket + 1);
            means.samples.resize(bucket + 1);
        }
        means.fish[bucket] += series[k].fish;
        means.sharks[bucket] += series[k].sharks;
        ++means.samples[bucket];
    }
}

void SweepPlot::WriteTo(std::ostream& out) const {
    constexpr double kCellWidth = 290;
    constexpr double kCellHeight = 210;
    constexpr double kHeader = 92;
    // Near-square grid: columns = ceil(sqrt(charts)) and rows = ceil(charts / columns), so 10
    // charts give 4 columns and 3 rows. With no combinations, columns is 1 and rows is 0, which
    // leaves only the header.
    const std::int64_t charts = plan_.CombinationCount();
    const auto columns = static_cast<std::int64_t>(
        std::ceil(std::sqrt(static_cast<double>(std::max<std::int64_t>(charts, 1)))));
    const std::int64_t rows = (charts + columns - 1) / columns;
    // At least 700 wide so that the centred title and legend fit above a grid of one or two
    // columns.
    const double width = std::max(kCellWidth * static_cast<double>(columns), 700.0);
    SvgDocument svg(width, kHeader + kCellHeight * static_cast<double>(rows) + 10);

    const BatchRequest& request = plan_.Request();
    std::string title = "Kelvane sweep: " + std::to_string(charts) + " combinations x " +
                        std::to_string(request.runs) + (request.runs == 1 ? " run" : " runs") +
                        ", base seed " + std::to_string(plan_.BaseSeed());
    if (request.shard.count > 1) {
        title += ", shard " + std::to_string(request.shard.index) + "/" +
                 std::to_string(request.shard.count);
    }
    svg.Text(width / 2, 26, title,
             {{"font-size", "17"}, {"font-weight", "bold"}, {"text-anchor", "middle"}});
    // The subtitle names the parameters that are not swept, with the values read from the first
    // combination's settings.
    const std::string fixed = Label(request, plan_.Combination(0), false);
    svg.Text(width / 2, 48, "mean over replicates" + (fixed.empty() ? std::string() : "; " + fixed),
             {{"font-size", "13"}, {"text-anchor", "middle"}, {"fill", "#333"}});
    svg.Line(width / 2 - 120, 68, width / 2 - 94, 68,
             {{"stroke", PopulationPlot::kFishColour}, {"stroke-width", "3"}});
    svg.Text(width / 2 - 88, 72, "fish", {{"font-size", "12"}});
    svg.Line(width / 2 + 10, 68, width / 2 + 36, 68,
             {{"stroke", PopulationPlot::kSharkColour}, {"stroke-width", "3"}});
    svg.Text(width / 2 + 42, 72, "sharks", {{"font-size", "12"}});

    // One scale for every chart so that the combinations compare at a glance.
    double highest = 1;
    // highest starts at 1 so that the y range never collapses to zero when every count is zero or
    // nothing was added. Buckets without samples are skipped, which avoids dividing by zero.
    for (const auto& [combination, means] : combinations_) {
        for (std::size_t b = 0; b < means.samples.size(); ++b) {
            if (means.samples[b] > 0) {
                const auto n = static_cast<double>(means.samples[b]);
                highest = std::max({highest, means.fish[b] / n, means.sharks[b] / n});
            }
        }
    }
    const AxisRange xRange = AxisRange::Nice(0, static_cast<double>(request.chronons), 3);
    const AxisRange yRange = AxisRange::Nice(0, highest, 4);

    for (std::int64_t c = 0; c < charts; ++c) {
        // Row-major placement: with 4 columns, chart 5 sits in column 1 of row 1.
        const double left = static_cast<double>(c % columns) * kCellWidth;
        const double top = kHeader + static_cast<double>(c / columns) * kCellHeight;
        // The plot area is inset in its cell: 58 on the left for the y ticks and 26 at the top for
        // the label, which leaves 216 by 146.
        const ChartArea chart(left + 58, top + 26, kCellWidth - 74, kCellHeight - 64, xRange,
                              yRange);
        // A combination with no added run (e.g. one run by another shard) still gets its frame,
        // labelled 0 runs, and no lines.
        const auto found = combinations_.find(c);
        const std::int64_t runs = found == combinations_.end() ? 0 : found->second.runs;
        std::string label = Label(request, plan_.Combination(c), true);
        if (label.empty()) {
            label = "all runs";
        }
        // Group ids count from 1, and each Open is matched by the CloseGroup at the end of the
        // loop body.
        chart.Open(svg, "combination-" + std::to_string(c + 1), "", "", 10);
        svg.Text(left + kCellWidth / 2 + 8, top + 18,
                 label + " (" + std::to_string(runs) + (runs == 1 ? " run)" : " runs)"),
                 {{"font-size", "11"}, {"text-anchor", "middle"}});
        if (runs > 0) {
            const Means& means = found->second;
            SvgDocument::Points fish, sharks;
            for (std::size_t b = 0; b < means.samples.size(); ++b) {
                if (means.samples[b] == 0) {
                    continue;
                }
                const auto n = static_cast<double>(means.samples[b]);
                // Bucket b holds cycles b*w .. b*w + w - 1, that is chronons b*w + 1 .. b*w + w,
                // and its mean is drawn at their middle: with w = 3, b = 2 covers chronons 7..9
                // and is drawn at 8. A last, partial bucket is still placed at the middle of a
                // full one.
                const auto firstChronon =
                    static_cast<double>(static_cast<std::int64_t>(b) * bucketWidth_) + 1;
                const double x = firstChronon + static_cast<double>(bucketWidth_ - 1) / 2;
                fish.emplace_back(chart.X(x), chart.Y(means.fish[b] / n));
                sharks.emplace_back(chart.X(x), chart.Y(means.sharks[b] / n));
            }
            svg.Polyline(fish, {{"class", "fish"},
                                {"stroke", PopulationPlot::kFishColour},
                                {"stroke-width", "1.2"}});
            svg.Polyline(sharks, {{"class", "sharks"},
                                  {"stroke", PopulationPlot::kSharkColour},
                                  {"stroke-width", "1.2"}});
        }
        svg.CloseGroup();
    }
    svg.WriteTo(out);
}

}  // namespace kelvane
