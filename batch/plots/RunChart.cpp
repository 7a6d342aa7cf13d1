// The page of a single run: fish and sharks over time, each on its own scale, beside the
// phase plot of sharks against fish.

#include <algorithm>
#include <cmath>

#include "ChartFrame.h"
#include "PlotPages.h"

namespace kelvane {

namespace {

// The run page's layout in page units: the data areas start at kChartsTop as two rows of
// kRowHeight with kRowGap between them. The time charts end at kTimeRight and the phase plot
// starts at kPhaseLeft.
constexpr double kWidth = 1200;
constexpr double kChartsTop = 118;
constexpr double kRowHeight = 200;
constexpr double kRowGap = 18;
constexpr double kTimeRight = 770;
constexpr double kPhaseLeft = 830;
const Font kTickFont{kRunTickSize, false};
const Colour kPathColour = Colour::Hex(0x4B2A7B);
const Colour kRecentColour = Colour::Hex(0xE66100);  // stands out on the density

// "fish extinct at chronon 92", "ran out at chronon 2000 with both species alive". Without
// the stop rule (a table read without its data package) the rows cannot say whether the run
// stopped at its event or ran out: only what they show, "last row at chronon 15 with both
// species alive", "fish extinct at chronon 17; the rows end after 30 cycles".
std::string EndText(const RunSummary& summary, bool stopRuleKnown) {
    // A run without cycles has no end chronon to report.
    if (summary.Cycles() == 0) {
        return "no cycles";
    }
    if (summary.End() == RunEnd::RanOut) {
        return (stopRuleKnown ? "ran out at chronon " : "last row at chronon ") +
               std::to_string(summary.EndChronon()) + " with both species alive";
    }
    std::string text = std::string(RunEndText(summary.End())) + " at chronon " +
                       std::to_string(summary.EndChronon());
    if (!stopRuleKnown) {
        text += "; the rows end after " + std::to_string(summary.Cycles()) + " cycles";
    } else if (summary.End() == RunEnd::SharksExtinct) {
        text += "; the run went on for " + std::to_string(summary.Cycles()) + " chronons";
    }
    return text;
}

// The values of one population over time: its path while every cycle has a pixel, else a
// band of each bucket's minimum to maximum with the mean inside.
void DrawPopulation(PlotCanvas& canvas, const ChartFrame& frame, const BucketSeries& series,
                    const std::vector<BucketSpread>& buckets, Colour colour) {
    const ChartFrame::Clip clip(frame);
    cairo_t* cr = canvas.Context();
    const auto width = static_cast<double>(series.Width());
    const double first = series.FirstChronon();
    if (series.Width() > 1) {
        for (std::size_t k = 0; k < buckets.size(); ++k) {
            // Bucket k starts at first + k × width and spans its own cycles count. With width 10
            // and first 0, bucket 2 covers chronons 20 to 29 and its band spans 19.5 to 29.5.
            const double start = first + static_cast<double>(k) * width;
            const double end = start + static_cast<double>(buckets[k].cycles) - 1;
            // Half a chronon each side, so that neighbouring buckets join.
            const double left = frame.X(start - 0.5);
            const double right = frame.X(end + 0.5);
            const double top = frame.Y(buckets[k].max);
            const double bottom = frame.Y(buckets[k].min);
            // A bucket whose lowest and highest are equal still shows, as a band 0.6 high.
            cairo_rectangle(cr, left, top, right - left, std::max(bottom - top, 0.6));
        }
        // All the rectangles form one path filled once, so where neighbouring bands overlap the
        // 0.3 alpha is not laid on twice.
        canvas.SetColour(colour, 0.3);
        cairo_fill(cr);
    }
    // The mean line passes through each bucket's centre, start + (cycles - 1) / 2, which is 24.5
    // for the bucket above. With width 1 this is each chronon's own count, drawn without a band.
    for (std::size_t k = 0; k < buckets.size(); ++k) {
        const double centre = first + static_cast<double>(k) * width +
                              (static_cast<double>(buckets[k].cycles) - 1) / 2;
        const double x = frame.X(centre);
        const double y = frame.Y(buckets[k].Mean());
        if (k == 0) {
            cairo_move_to(cr, x, y);
        } else {
            cairo_line_to(cr, x, y);
        }
    }
    canvas.SetColour(colour);
    // Thinner over the bands, thicker when the line alone carries the data.
    cairo_set_line_width(cr, series.Width() > 1 ? 0.9 : 1.2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void DrawEndMarker(PlotCanvas& canvas, const ChartFrame& frame, const RunSummary& summary) {
    // A run that ran out has no event to mark.
    if (summary.End() == RunEnd::RanOut) {
        return;
    }
    cairo_t* cr = canvas.Context();
    const double x = frame.X(summary.EndChronon());
    const double dashes[] = {4, 3};
    // save and restore keep the dash pattern from reaching later strokes.
    cairo_save(cr);
    cairo_set_dash(cr, dashes, 2, 0);
    // The line spans the frame's whole data area at the end chronon, and is drawn on each row it
    // is given.
    canvas.Line(x, frame.Area().y, x, frame.Area().Bottom(), Colour::Hex(0x222222), 0.9);
    cairo_restore(cr);
}

void Dot(PlotCanvas& canvas, double x, double y, Colour colour) {
    canvas.SetColour(colour);
    // A new path keeps the arc from starting with a line from a current point left by earlier
    // drawing.
    cairo_new_path(canvas.Context());
    cairo_arc(canvas.Context(), x, y, 3.5, 0, 2 * M_PI);
    cairo_fill(canvas.Context());
}

void DrawPath(PlotCanvas& canvas, const ChartFrame& frame, const std::vector<CycleCounts>& path,
              double lineWidth, Colour colour) {
    cairo_t* cr = canvas.Context();
    for (std::size_t k = 0; k < path.size(); ++k) {
        const double x = frame.X(path[k].fish);
        const double y = frame.Y(path[k].sharks);
        if (k == 0) {
            cairo_move_to(cr, x, y);
        } else {
            cairo_line_to(cr, x, y);
        }
    }
    canvas.SetColour(colour, 0.9);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// The last few oscillations: from the fourth-last time the fish rose through their mean
// over the recent cycles (three whole cycles), or the last 300 cycles if they hardly swing.
std::vector<CycleCounts> LastCycles(const std::vector<CycleCounts>& recent) {
    if (recent.empty()) {
        return recent;
    }
    double mean = 0;
    for (const CycleCounts& c : recent) {
        mean += c.fish;
    }
    mean /= static_cast<double>(recent.size());
    // A rise is a step from below the mean to at or above it.
    std::vector<std::size_t> rises;
    for (std::size_t k = 1; k < recent.size(); ++k) {
        if (recent[k - 1].fish < mean && recent[k].fish >= mean) {
            rises.push_back(k);
        }
    }
    // With 1000 recent cycles and rises at 100, 350, 600 and 850, the start is 100: three whole
    // oscillations and what follows. With only three rises the last 300 are kept, from 700.
    std::size_t from = recent.size() > 300 ? recent.size() - 300 : 0;
    if (rises.size() >= 4) {
        from = rises[rises.size() - 4];
    }
    return {recent.begin() + static_cast<std::ptrdiff_t>(from), recent.end()};
}

// The visited states as an image, one pixel per density cell, darker where the run spent
// more time (on a logarithmic scale, so that rare excursions still show).
void DrawDensity(PlotCanvas& canvas, const ChartFrame& frame, const StateDensity& density) {
    // A density without cells draws nothing.
    const std::int32_t columns = density.FishCellCount();
    const std::int32_t rows = density.SharkCellCount();
    if (columns == 0 || rows == 0) {
        return;
    }
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, columns, rows);
    const int stride = cairo_image_surface_get_stride(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    // log1p keeps a count of 0 at 0 and sets the top of the scale at the highest count.
    const double top = std::log1p(static_cast<double>(density.Highest()));
    const Colour light = Colour::Hex(0xE8E0F2);
    const Colour dark = Colour::Hex(0x5E3C99);
    // cairo needs a flush before its pixels are written directly, and mark_dirty after.
    cairo_surface_flush(image);
    for (std::int32_t j = 0; j < rows; ++j) {
        // Row 0 of the image is the top: the most sharks.
        auto* row = reinterpret_cast<std::uint32_t*>(
            data + static_cast<std::ptrdiff_t>(rows - 1 - j) * stride);
        for (std::int32_t i = 0; i < columns; ++i) {
            const std::uint64_t n = density.Count(i, j);
            if (n == 0) {
                // Unvisited cells stay fully transparent, so the background shows through.
                row[i] = 0;
                continue;
            }
            // t runs from 0.15 to 1. With a highest count of 1000, a cell visited once gets 0.15 +
            // 0.85 × 0.693 / 6.909 ≈ 0.24, and the highest gets 1, the dark end.
            const double t = top > 0 ? 0.15 + 0.85 * std::log1p(static_cast<double>(n)) / top : 1;
            auto mix = [t](double a, double b) {
                return static_cast<std::uint32_t>(std::lround(255 * (a + (b - a) * t)));
            };
            // Every written pixel is opaque, so cairo's premultiplied ARGB32 takes the colour
            // parts as they are.
            row[i] = 0xFF000000u | (mix(light.red, dark.red) << 16) |
                     (mix(light.green, dark.green) << 8) | mix(light.blue, dark.blue);
        }
    }
    cairo_surface_mark_dirty(image);
    const ChartFrame::Clip clip(frame);
    cairo_t* cr = canvas.Context();
    cairo_save(cr);
    // The image spans the cells' value range with each edge half a count before a cell's first
    // value, so a cell of size 1 is centred on its count.
    const double left = frame.X(static_cast<double>(density.FishCellStart()) - 0.5);
    const double right = frame.X(
        static_cast<double>(density.FishCellStart() + columns * density.FishCellSize()) - 0.5);
    const double bottom = frame.Y(static_cast<double>(density.SharkCellStart()) - 0.5);
    const double topY = frame.Y(
        static_cast<double>(density.SharkCellStart() + rows * density.SharkCellSize()) - 0.5);
    // Translating and scaling map each image pixel onto one cell's extent in the frame.
    cairo_translate(cr, left, topY);
    cairo_scale(cr, (right - left) / columns, (bottom - topY) / rows);
    cairo_set_source_surface(cr, image, 0, 0);
    // Nearest filtering keeps each cell a sharp block when scaled up, instead of a blur between
    // neighbours.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    // The surface is released only after the restore, once painting is done.
    cairo_surface_destroy(image);
}

// The highest and lowest counts of the run, from its buckets.
struct CountSpan {
    // These defaults hold when the series has no buckets, giving the axes a range that is not
    // empty.
    std::int32_t fishLow = 0, fishHigh = 1, sharkLow = 0, sharkHigh = 1;
};

CountSpan SpanOf(const BucketSeries& series) {
    CountSpan span;
    for (std::size_t k = 0; k < series.Fish().size(); ++k) {
        const BucketSpread& f = series.Fish()[k];
        const BucketSpread& s = series.Sharks()[k];
        // The first bucket replaces the defaults instead of being compared with them, so a lowest
        // count above 0 is kept rather than the default 0.
        span.fishLow = k == 0 ? f.min : std::min(span.fishLow, f.min);
        span.fishHigh = k == 0 ? f.max : std::max(span.fishHigh, f.max);
        span.sharkLow = k == 0 ? s.min : std::min(span.sharkLow, s.min);
        span.sharkHigh = k == 0 ? s.max : std::max(span.sharkHigh, s.max);
    }
    return span;
}

const BucketSeries& SeriesOf(const Plot& plot) {
    // With no single run, the charts draw from this shared empty series, so their frames and
    // legends still appear.
    static const BucketSeries empty(1);
    return plot.Single() != nullptr ? plot.Single()->series : empty;
}

// The top and bottom of a chart's data area in `place`, the legend ending at legendBottom.
std::pair<double, double> AreaSpan(const PlotCanvas& canvas, const ChartPlace& place,
                                   double legendBottom) {
    // Without a given top, the area starts 1.2 tick lines below the legend, room for the highest
    // tick label; without a given bottom, it stops above the x axis's labels.
    const double top =
        place.areaTop ? *place.areaTop : legendBottom + canvas.LineHeight(kTickFont) * 1.2;
    const double bottom = place.areaBottom
                              ? *place.areaBottom
                              : place.bottom - ChartFrame::BottomMargin(canvas, kTickFont, true);
    return {top, bottom};
}

}  // namespace

PageSize RunPageSize() {
    // 118 + 2 × 200 + 18 + 60 = 596 units high, leaving 60 below the rows.
    return {kWidth, kChartsTop + 2 * kRowHeight + kRowGap + 60};
}

PageSize RunChartSize(RunChart chart) {
    const double legendTop = 88;
    // The populations chart's data run from 20 to 770 and the phase plot's from 830 to 1180. With
    // margins that gives 790 by 528 and 390 by 528, the height being 596 - 88 + 20.
    const double right = chart == RunChart::Populations ? kTimeRight : kWidth - kPageMargin;
    const double left = chart == RunChart::Populations ? kPageMargin : kPhaseLeft;
    return {right - left + 2 * kPageMargin, RunPageSize().height - legendTop + kPageMargin};
}

ChartPlace RunChartPlace(RunChart chart, double left, double top) {
    const double legendTop = 88;
    const PageSize size = RunChartSize(chart);
    ChartPlace place;
    place.left = left;
    // right = left + width - 2 margins gives back 770 for the populations chart at 20 and 1180 for
    // the phase plot at 830. areaTop lies 30 below the legend's top (118 on the run page) and
    // areaBottom 418 below that.
    place.right = left + size.width - 2 * kPageMargin;
    place.legendTop = top;
    place.areaTop = top + kChartsTop - legendTop;
    place.areaBottom = *place.areaTop + 2 * kRowHeight + kRowGap;
    place.rightRoom = chart == RunChart::Populations ? 10 : 14;
    return place;
}

void DrawRunPage(PlotCanvas& canvas, const Plot& plot, const PlotContext& context) {
    const RunDetail* detail = plot.Single();
    const RunSummary& summary = plot.SingleSummary();
    std::string title = "Kelvane run";
    std::vector<std::string> lines;
    if (detail != nullptr) {
        // A three-column table carries no run number, seed or parameters: the run's are
        // placeholders then, not to be shown as if they were known.
        std::string setting =
            "seed and parameters unknown: a table of one run read without --summary";
        // Only a described run shows its number, seed and all parameters; otherwise the title
        // stays generic and the setting line says they are unknown.
        if (detail->run.described) {
            title += ' ' + std::to_string(detail->run.number) + ", seed " +
                     std::to_string(detail->run.seed);
            setting = Describe(detail->run.settings, {kParameters.begin(), kParameters.end()});
        }
        lines.push_back(setting + (context.note.empty() ? "" : "; " + context.note));
        // Whether the stop rule is known switches EndText between "ran out" and "last row"
        // wording.
        lines.push_back("How it ended: " + EndText(summary, !context.stopRule.empty()) +
                        (context.stopRule.empty() ? "" : " (" + context.stopRule + ")"));
    } else {
        lines.push_back("no runs" + (context.note.empty() ? "" : "; " + context.note));
    }
    DrawHeading(canvas, 14, title, lines);
    // Both charts share legend top 88, so their data areas line up at 118.
    DrawRunPopulations(canvas, plot, RunChartPlace(RunChart::Populations, kPageMargin, 88));
    DrawRunPhase(canvas, plot, RunChartPlace(RunChart::Phase, kPhaseLeft, 88));
}

void DrawRunPopulations(PlotCanvas& canvas, const Plot& plot, const ChartPlace& place) {
    const RunDetail* detail = plot.Single();
    const RunSummary& summary = plot.SingleSummary();
    const BucketSeries& series = SeriesOf(plot);
    // A bucket holding more than one chronon brings the min-to-max bands and their legend entry.
    const bool banded = series.Width() > 1;
    const Font legendFont{11, false};
    std::vector<LegendEntry> legend = {{LegendEntry::Mark::BoldLine, kFishColour, "fish"},
                                       {LegendEntry::Mark::BoldLine, kSharkColour, "sharks"}};
    if (banded) {
        legend.push_back({LegendEntry::Mark::Swatch, Colour::Hex(0x777777),
                          std::string("band: lowest to highest of every ") +
                              std::to_string(series.Width()) + " chronons, line: their mean",
                          0.4});
    }
    if (summary.End() != RunEnd::RanOut) {
        legend.push_back({LegendEntry::Mark::ThinLine, kTextColour,
                          std::string("dashed: ") + RunEndText(summary.End())});
    }
    const double legendBottom = DrawLegend(canvas, place.left, place.legendTop,
                                           place.right - place.left, legend, legendFont);
    const CountSpan span = SpanOf(series);
    // At least one cycle, so an empty series gets the axis first .. first rather than one running
    // backwards.
    const double lastChronon =
        series.FirstChronon() + static_cast<double>(std::max<std::int64_t>(series.Cycles(), 1)) - 1;

    // Over time: fish above, sharks below, each from zero on its own scale.
    const double widest = std::max(span.fishHigh, span.sharkHigh) * 10.0;
    // The widest tick label is estimated as the larger high count times ten, one digit wider (4321
    // gives 43210). Both rows share this left edge, so their time axes line up.
    const double left = place.left + ChartFrame::LeftMargin(canvas, kTickFont, widest, true);
    const double timeWidth = place.right - left - place.rightRoom;
    const auto [areaTop, areaBottom] = AreaSpan(canvas, place, legendBottom);
    // The two rows split the area around kRowGap; on the run page, (536 - 118 - 18) / 2 = 200,
    // which is kRowHeight.
    const double rowHeight = (areaBottom - areaTop - kRowGap) / 2;
    const ChartFrame fishFrame = ChartFrame::Fitted(canvas, {left, areaTop, timeWidth, rowHeight},
                                                    0, lastChronon, 0, span.fishHigh, kTickFont);
    // The shark row borrows the fish frame's x scale, so a chronon falls at the same x in both
    // rows. Its y scale comes from a frame fitted to a throwaway box of the same height, used only
    // for its YScale.
    const ChartFrame sharkFrame = ChartFrame(
        canvas, {left, areaTop + rowHeight + kRowGap, timeWidth, rowHeight}, fishFrame.XScale(),
        ChartFrame::Fitted(canvas, {left, 0, timeWidth, rowHeight}, 0, 1, 0, span.sharkHigh,
                           kTickFont)
            .YScale());
    // Only the shark row labels the time axis.
    fishFrame.Draw(kTickFont, "", "fish", false);
    sharkFrame.Draw(kTickFont, "chronon", "sharks");
    // Without a run only the empty frames are drawn.
    if (detail != nullptr) {
        DrawPopulation(canvas, fishFrame, series, series.Fish(), kFishColour);
        DrawPopulation(canvas, sharkFrame, series, series.Sharks(), kSharkColour);
        DrawEndMarker(canvas, fishFrame, summary);
        DrawEndMarker(canvas, sharkFrame, summary);
    }
}

void DrawRunPhase(PlotCanvas& canvas, const Plot& plot, const ChartPlace& place) {
    const RunDetail* detail = plot.Single();
    const CountSpan span = SpanOf(SeriesOf(plot));
    // Phase plot: sharks against fish, each on the range it covered.
    const double phaseLeft =
        place.left + ChartFrame::LeftMargin(canvas, kTickFont, span.sharkHigh * 10.0, true);
    // The full path is drawn only when the run kept every state; otherwise the density of visited
    // states and the recent cycles stand in. The legend follows the same choice.
    const bool wholePath = detail != nullptr && detail->pathComplete;
    std::vector<LegendEntry> phaseLegend;
    if (wholePath) {
        phaseLegend = {{LegendEntry::Mark::Dot, Colour::Hex(0x2CA02C), "start"},
                       {LegendEntry::Mark::Dot, kTextColour, "end"}};
    } else {
        phaseLegend = {{LegendEntry::Mark::Swatch, Colour::Hex(0x8B6FB8), "time spent in a state"},
                       {LegendEntry::Mark::BoldLine, kRecentColour, "the last cycles"},
                       {LegendEntry::Mark::Dot, kTextColour, "end"}};
    }
    const double legendBottom = DrawLegend(canvas, place.left, place.legendTop,
                                           place.right - place.left, phaseLegend, {11, false});
    const auto [areaTop, areaBottom] = AreaSpan(canvas, place, legendBottom);
    const Box phaseArea{phaseLeft, areaTop, place.right - place.rightRoom - phaseLeft,
                        areaBottom - areaTop};
    // Fitted to the range that fish and sharks covered, not from zero, so the orbit fills the
    // area.
    const ChartFrame phase = ChartFrame::Fitted(canvas, phaseArea, span.fishLow, span.fishHigh,
                                                span.sharkLow, span.sharkHigh, kTickFont);
    phase.Draw(kTickFont, "fish", "sharks");
    // Without cycles there is nothing to plot: the frame and legend stay as drawn.
    if (detail == nullptr || detail->series.Cycles() == 0) {
        return;
    }
    const ChartFrame::Clip clip(phase);
    std::vector<CycleCounts> tail;
    if (wholePath) {
        DrawPath(canvas, phase, detail->path, 0.8, kPathColour);
        tail = detail->path;
        // The start dot takes the green of the legend's "start" entry.
        Dot(canvas, phase.X(tail.front().fish), phase.Y(tail.front().sharks),
            Colour::Hex(0x2CA02C));
    } else {
        DrawDensity(canvas, phase, detail->density);
        // The recent states, put in order and trimmed by LastCycles to the last few oscillations,
        // drawn over the density.
        tail = LastCycles(detail->recent.InOrder());
        DrawPath(canvas, phase, tail, 1.4, kRecentColour);
    }
    // Either way, the end dot marks the tail's last state.
    Dot(canvas, phase.X(tail.back().fish), phase.Y(tail.back().sharks), kTextColour);
}

}  // namespace kelvane
