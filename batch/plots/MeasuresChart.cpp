/*
 * Draws one page of four panels of settled spatial measures: fish and shark patch-size histograms
 * on a log10 scale, and the pair correlations g(r) within and between species. Rows go straight to
 * points_. Draw closes the last run, then stacks the heading, one legend row per combination and a
 * 2 × 2 grid of fitted ChartFrames. Each panel draws a mean curve and its band per combination,
 * and only as many combinations as the palette has colours are shown.
 */
#include "MeasuresChart.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "ChartFrame.h"
#include "PlotCanvas.h"
#include "PlotPages.h"
#include "RunPlot.h"
#include "RunSummary.h"

namespace kelvane {

namespace {

constexpr int kBins = 13;      // the measures' logarithmic bins (FieldMeasures.h)
constexpr int kRadii = 36;     // g(r) for r = 1 .. 36
// Counts at or below zero, and log values under this floor, are drawn at the floor, so the
// logarithmic panels never need an unbounded range.
constexpr double kFloor = -2;  // log10 of the fewest patches drawn (1 in a hundred fields)

// Eight colours; combinations past the eighth appear in neither the legend nor the curves.
const std::vector<Colour>& Palette() {
    static const std::vector<Colour> colours = {
        Colour::Hex(0x1F6FB4), Colour::Hex(0xD0342C), Colour::Hex(0x2E8B57), Colour::Hex(0x8E44AD),
        Colour::Hex(0xE67E22), Colour::Hex(0x16A085), Colour::Hex(0x7F8C8D), Colour::Hex(0xB7950B)};
    return colours;
}

// A curve with its band, as points of the frame (NaN points leave a gap).
void DrawCurve(PlotCanvas& canvas, const ChartFrame& frame, const std::vector<double>& x,
               const std::vector<double>& mean, const std::vector<double>& low,
               const std::vector<double>& high, Colour colour, double lineWidth) {
    const ChartFrame::Clip clip(frame);
    cairo_t* c = canvas.Context();
    canvas.SetColour(colour, 0.18);
    bool open = false;
    std::size_t first = 0;
    // The loop runs one step past the end so that a band still open at the last point is closed.
    // Each stretch of finite bounds becomes one polygon: forward along `high`, then back along
    // `low`.
    for (std::size_t i = 0; i <= x.size(); ++i) {
        const bool valid = i < x.size() && std::isfinite(low[i]) && std::isfinite(high[i]);
        if (valid && !open) {
            open = true;
            first = i;
            cairo_move_to(c, frame.X(x[i]), frame.Y(high[i]));
        } else if (valid) {
            cairo_line_to(c, frame.X(x[i]), frame.Y(high[i]));
        }
        if (!valid && open) {
            // `j-- > first` walks j from i - 1 down to `first` inclusive without going below zero.
            for (std::size_t j = i; j-- > first;) {
                cairo_line_to(c, frame.X(x[j]), frame.Y(low[j]));
            }
            cairo_close_path(c);
            cairo_fill(c);
            open = false;
        }
    }
    canvas.SetColour(colour);
    cairo_set_line_width(c, lineWidth);
    open = false;
    // A non-finite mean breaks the line; the next finite point starts a new subpath, and all
    // subpaths are stroked once at the end.
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(mean[i])) {
            open = false;
            continue;
        }
        if (open) {
            cairo_line_to(c, frame.X(x[i]), frame.Y(mean[i]));
        } else {
            cairo_move_to(c, frame.X(x[i]), frame.Y(mean[i]));
            open = true;
        }
    }
    cairo_stroke(c);
}

}  // namespace

namespace {

// The columns the chart draws, in the order of its curves' points.
std::vector<std::string> PointColumns() {
    // The order fixes the panels' offsets: fish bins 0 .. 12, shark bins 13 .. 25, then fish-fish,
    // shark-shark and fish-shark g at 26, 62 and 98, each covering 36 radii.
    std::vector<std::string> names;
    for (const char* species : {"fish", "shark"}) {
        for (int b = 0; b < kBins; ++b) {
            names.push_back(std::string(species) + "_bin_" + std::to_string(1 << b));
        }
    }
    for (const char* pair : {"ff", "ss", "fs"}) {
        for (int r = 1; r <= kRadii; ++r) {
            names.push_back(std::string("g_") + pair + "_" + std::to_string(r));
        }
    }
    return names;
}

}  // namespace

MeasuresChart::MeasuresChart(std::vector<std::string> columns)
    : columns_(std::move(columns)), points_(columns_, PointColumns()) {}

void MeasuresChart::Row(const std::vector<double>& values) {
    points_.Row(values);
}

bool MeasuresChart::Draw(std::ostream& out, PlotFormat format) {
    // Closes the last run's data before the combinations are read.
    points_.EndRun();
    const auto& combinations = points_.Combinations();
    // A combination's label: its parameters' columns (between the seed and the chronon).
    const auto first = static_cast<std::size_t>(std::find(columns_.begin(), columns_.end(), "run") -
                                                columns_.begin() + 2);
    auto labelOf = [&](const stats::SettledMeasures::Combination& combination) {
        std::string label;
        for (std::size_t p = 0; p < combination.parameters.size(); ++p) {
            label += (label.empty() ? "" : ", ") + columns_[first + p] + " " +
                     AxisScale::Label(combination.parameters[p]);
        }
        return label.empty() ? std::string("all runs") : label;
    };
    const double width = 1000;
    const double chartHeight = 300;
    // 18 points per legend row shown: with three combinations the page is 90 + 54 + 2 × 300 + 90 =
    // 834 points tall.
    const double legendHeight =
        18 * static_cast<double>(std::min<std::size_t>(combinations.size(), Palette().size()));
    const double height = 90 + legendHeight + 2 * chartHeight + 90;
    PlotCanvas canvas(width, height, format, out);
    canvas.SetMetadata(metadata_);
    const Font tick{10};
    double top = DrawHeading(canvas, kPageMargin, "Spatial measures while settled",
                             {"each run's mean over its measured chronons after the first " +
                              std::to_string(RunSummary::kSettlingCycles) +
                              ", averaged over the runs of a combination; bands: 95 % "
                              "Student-t intervals across the runs"});
    for (std::size_t k = 0; k < combinations.size() && k < Palette().size(); ++k) {
        DrawLegend(canvas, kPageMargin, top, width - 2 * kPageMargin,
                   {{LegendEntry::Mark::BoldLine, Palette()[k], labelOf(combinations[k])}},
                   Font{11});
        top += 18;
    }
    top += 10;
    // The left margin is sized for the label of 10, the same for all four panels, and includes
    // room for a y title.
    const double left = ChartFrame::LeftMargin(canvas, tick, 10, true);
    const double bottom = ChartFrame::BottomMargin(canvas, tick, true);
    const double half = (width - 2 * kPageMargin) / 2;
    struct Panel {
        std::size_t first;
        int count;
        const char* xTitle;
        const char* yTitle;
        bool logarithmic;
    };
    const Panel panels[] = {
        {0, kBins, "fish patch size, log2 of the bin's smallest (bin L: L .. 2L - 1 cells)",
         "fish patches per field, log10", true},
        {kBins, kBins, "shark patch size, log2 of the bin's smallest",
         "shark patches per field, log10", true},
        {2 * kBins, kRadii, "r (Chebyshev distance); bold fish-fish, thin shark-shark",
         "g(r) within a species", false},
        {2 * kBins + 2 * kRadii, kRadii, "r (Chebyshev distance)", "g(r) fish-shark", false},
    };
    for (std::size_t p = 0; p < 4; ++p) {
        const Panel& panel = panels[p];
        // p % 2 picks the column and p / 2 the row; the rows are a chart height plus 70 apart.
        const Box area{kPageMargin + static_cast<double>(p % 2) * half + left,
                       top + static_cast<double>(p / 2) * (chartHeight + 70), half - left - 10,
                       chartHeight - bottom};
        std::vector<std::vector<double>> means, lows, highs;
        std::vector<double> x;
        // Logarithmic panels start their range at the floor to 0, and the g(r) panels at 1, so
        // that the reference line at 1 is always inside.
        double yLow = panel.logarithmic ? kFloor : 1;
        double yHigh = panel.logarithmic ? 0 : 1;
        // The within-species panel draws two curves per combination, fish-fish then shark-shark,
        // the second read kRadii columns further on.
        const int curves = p == 2 ? 2 : 1;
        for (int i = 0; i < panel.count; ++i) {
            // Histogram x is the bin index, i.e. log2 of the bin's smallest size; g(r) x is the
            // radius 1 .. 36.
            x.push_back(panel.logarithmic ? i : i + 1);
        }
        for (const stats::SettledMeasures::Combination& combination : combinations) {
            for (int curve = 0; curve < curves; ++curve) {
                std::vector<double> mean, low, high;
                for (int i = 0; i < panel.count; ++i) {
                    const stats::Moments& m =
                        combination
                            .means[panel.first + static_cast<std::size_t>(curve * kRadii + i)];
                    const auto interval = stats::StudentInterval(m);
                    auto shown = [&](double v) {
                        return panel.logarithmic
                                   ? (v > 0 ? std::max(std::log10(v), kFloor) : kFloor)
                                   : v;
                    };
                    const double nan = std::nan("");
                    // NaN marks a point with no runs or no interval, which DrawCurve leaves as a
                    // gap.
                    mean.push_back(m.Count() > 0 ? shown(m.Mean()) : nan);
                    low.push_back(interval ? shown(interval->low) : nan);
                    high.push_back(interval ? shown(interval->high) : nan);
                    // Every finite value widens the y range, including those of combinations past
                    // the palette that are never drawn.
                    for (const double v : {mean.back(), low.back(), high.back()}) {
                        if (std::isfinite(v)) {
                            yLow = std::min(yLow, v);
                            yHigh = std::max(yHigh, v);
                        }
                    }
                }
                means.push_back(mean);
                lows.push_back(low);
                highs.push_back(high);
            }
        }
        const ChartFrame frame =
            ChartFrame::Fitted(canvas, area, x.front(), x.back(), yLow, yHigh, tick);
        frame.Draw(tick, panel.xTitle, panel.yTitle);
        for (std::size_t k = 0; k < means.size(); ++k) {
            // Curves are stored combination by combination, so k / curves gives the combination;
            // the first curve of each is drawn bold, and the second (shark-shark) thin.
            const std::size_t combination = k / static_cast<std::size_t>(curves);
            if (combination >= Palette().size()) {
                break;
            }
            DrawCurve(canvas, frame, x, means[k], lows[k], highs[k], Palette()[combination],
                      k % static_cast<std::size_t>(curves) == 0 ? 1.8 : 0.9);
        }
        if (!panel.logarithmic) {
            // A reference line at g(r) = 1, the value for positions without correlation.
            canvas.Line(frame.X(x.front()), frame.Y(1), frame.X(x.back()), frame.Y(1), kNoteColour,
                        0.8);
        }
    }
    return canvas.Finish();
}

PlotMetadata MeasuresPlotMetadata(const SweepPlan& plan) {
    // Reuses the sweep plan's plot metadata, with the title naming this chart.
    PlotMetadata metadata = PlotContextOf(plan).metadata;
    metadata.title = "Spatial measures of the " + metadata.title;
    return metadata;
}

}  // namespace kelvane
