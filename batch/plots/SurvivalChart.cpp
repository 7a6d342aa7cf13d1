// The survival of the fish in a sweep: a Kaplan–Meier curve per combination of parameters,
// drawn below the panels, with a mark where runs were cut off without the fish dying out.

#include <algorithm>

#include "ChartFrame.h"
#include "PlotPages.h"
#include "StatsTable.h"

namespace kelvane {

namespace {

constexpr double kChartHeight = 300;
constexpr std::size_t kLegendColumns = 2;
constexpr std::size_t kColouredCurves = 10;
const Font kTickFont{kSweepTickSize, false};  // as the panels: the corner labels keep apart
const Font kLegendFont{10, false};

// Ten colours told apart also by most colour-blind readers.
Colour CurveColour(std::size_t k) {
    static const unsigned palette[kColouredCurves] = {0x1F77B4, 0xFF7F0E, 0x2CA02C, 0xD62728,
                                                      0x9467BD, 0x8C564B, 0xE377C2, 0x7F7F7F,
                                                      0xBCBD22, 0x17BECF};
    return Colour::Hex(palette[k % kColouredCurves]);
}

std::size_t LegendRows(const Plot& plot) {
    const std::size_t curves = plot.Combinations().size();
    return curves <= kColouredCurves ? (curves + kLegendColumns - 1) / kLegendColumns : 1;
}

// The curve of one combination as a staircase, and a tick where runs were censored.
void DrawCurve(PlotCanvas& canvas, const ChartFrame& frame, const stats::SurvivalCurve& curve,
               Colour colour, double alpha) {
    cairo_t* cr = canvas.Context();
    const std::vector<stats::SurvivalCurve::Step> steps = curve.Steps();
    const auto censored = curve.Censored();
    std::int32_t last = 0;
    if (!steps.empty()) {
        last = steps.back().time;
    }
    if (!censored.empty()) {
        last = std::max(last, censored.back().first);
    }
    double survival = 1;
    cairo_move_to(cr, frame.X(0), frame.Y(100));
    for (const stats::SurvivalCurve::Step& step : steps) {
        cairo_line_to(cr, frame.X(step.time), frame.Y(100 * survival));
        survival = step.survival;
        cairo_line_to(cr, frame.X(step.time), frame.Y(100 * survival));
    }
    cairo_line_to(cr, frame.X(last), frame.Y(100 * survival));
    canvas.SetColour(colour, alpha);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    // The level at each censoring time is the curve's after the events up to that time.
    std::size_t next = 0;
    survival = 1;
    for (const auto& [time, runs] : censored) {
        while (next < steps.size() && steps[next].time <= time) {
            survival = steps[next++].survival;
        }
        const double x = frame.X(time);
        const double y = frame.Y(100 * survival);
        cairo_move_to(cr, x, y - 4);
        cairo_line_to(cr, x, y + 4);
    }
    canvas.SetColour(colour, alpha);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

std::string MedianText(const stats::SurvivalCurve& curve) {
    const std::optional<double> median = curve.Median();
    if (!median) {
        return curve.Events() == 0 ? "no extinction" : "median beyond the runs";
    }
    return "median " + stats::NumberText(*median);
}

// Where the time axis ends: shortly after the last extinction of any curve, so that a study
// whose fish die early shows its events spread out rather than crushed at the left edge; the
// whole run length when no curve has an event or the last one comes near the end anyway.
std::int64_t SurvivalAxisEnd(const Plot& plot, std::int64_t horizon) {
    std::int64_t lastEvent = 0;
    for (const auto& [key, track] : plot.Combinations()) {
        const auto steps = plot.StatisticsOf(key)->fishSurvival.Steps();
        if (!steps.empty()) {
            lastEvent = std::max<std::int64_t>(lastEvent, steps.back().time);
        }
    }
    if (lastEvent == 0) {
        return horizon;
    }
    return std::min(horizon, std::max(lastEvent + 10, lastEvent + lastEvent / 5));
}

}  // namespace

PageSize SurvivalBlockSize(const Plot& plot) {
    if (!plot.HasPanels()) {
        return {0, 0};
    }
    return {900, 48 + 18 * static_cast<double>(LegendRows(plot)) + kChartHeight};
}

void DrawSurvivalBlock(PlotCanvas& canvas, const Plot& plot, double top) {
    if (!plot.HasPanels()) {
        return;
    }
    DrawSurvivalChart(
        canvas, plot,
        {kPageMargin, top, canvas.Width() - 2 * kPageMargin, SurvivalBlockSize(plot).height});
}

void DrawSurvivalChart(PlotCanvas& canvas, const Plot& plot, Box box) {
    const double width = box.width;
    const std::string title =
        "Survival of the fish: share of runs with fish left (Kaplan\u2013Meier), "
        "| where runs ended without the fish dying out";
    double y = box.y + 26;
    if (canvas.SmallestText() > 0) {
        // On paper the title keeps its type and takes the lines it needs.
        y = canvas.WrappedText(title, box.x, box.y + 4, width, kPaperTitleFont, Align::Centre,
                               kTextColour) +
            4;
    } else {
        canvas.Text(title, box.x, box.y + 4, width, {13, true}, Align::Centre, kTextColour);
    }
    const std::vector<Parameter> swept = plot.Swept();
    const bool coloured = plot.Combinations().size() <= kColouredCurves;
    if (coloured) {
        std::vector<LegendEntry> entries;
        for (const auto& [key, track] : plot.Combinations()) {
            std::string label = Describe(track.settings, swept);
            label += (label.empty() ? "" : ": ") + MedianText(plot.StatisticsOf(key)->fishSurvival);
            entries.push_back({LegendEntry::Mark::BoldLine, CurveColour(entries.size()), label});
        }
        for (std::size_t first = 0; first < entries.size(); first += kLegendColumns) {
            const auto end = entries.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                   first + kLegendColumns, entries.size()));
            y = DrawLegend(canvas, box.x, y, width,
                           {entries.begin() + static_cast<std::ptrdiff_t>(first), end},
                           kLegendFont) +
                4;
        }
    } else {
        y = DrawLegend(canvas, box.x, y, width,
                       {{LegendEntry::Mark::BoldLine, kFishColour,
                         std::to_string(plot.Combinations().size()) + " combinations, a curve each",
                         0.35}},
                       kLegendFont) +
            4;
    }
    const std::int64_t horizon = std::max<std::int64_t>(plot.Horizon(), 1);
    const std::int64_t axisEnd = SurvivalAxisEnd(plot, horizon);
    const double left = box.x + ChartFrame::LeftMargin(canvas, kTickFont, 100, true);
    const double right = box.Right() - 20;
    const double bottom = box.Bottom() - 8 - ChartFrame::BottomMargin(canvas, kTickFont, true);
    const ChartFrame frame = ChartFrame::Fitted(canvas, {left, y + 8, right - left, bottom - y - 8},
                                                0, static_cast<double>(axisEnd), 0, 100, kTickFont);
    // On paper the type keeps its size: the axis says the runs' length in fewer words.
    const std::string cut = canvas.SmallestText() > 0
                                ? "chronon (runs went on to " + std::to_string(horizon) + ")"
                                : "chronon (no extinction after the last shown; runs went on to " +
                                      std::to_string(horizon) + ")";
    frame.Draw(kTickFont, axisEnd < horizon ? cut : std::string("chronon"),
               canvas.SmallestText() > 0 ? "% with fish" : "% of runs with fish");
    const ChartFrame::Clip clip(frame);
    std::size_t k = 0;
    for (const auto& [key, track] : plot.Combinations()) {
        DrawCurve(canvas, frame, plot.StatisticsOf(key)->fishSurvival,
                  coloured ? CurveColour(k) : kFishColour, coloured ? 1.0 : 0.35);
        ++k;
    }
}

}  // namespace kelvane
