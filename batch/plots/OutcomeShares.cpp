// The outcomes of a sweep of one parameter: for each way a run can end, the share of runs
// that ended so at each of the parameter's values, joined as a line, with its 95 % Wilson
// interval as a bar.

#include <algorithm>
#include <cmath>

#include "ChartFrame.h"
#include "PlotPages.h"
#include "ProportionInterval.h"

namespace kelvane {

namespace {

// The height asked for the chart; its width is set in OutcomeSharesSize.
constexpr double kSharesHeight = 280;
const Font kTickFont{kSweepTickSize, false};
const Font kLegendFont{10, false};

struct OutcomeLook {
    RunEnd end;
    const char* text;
    unsigned colour;
};

// Both species alive first: the share a reader looks for.
constexpr OutcomeLook kOutcomes[] = {{RunEnd::RanOut, "both lived to the end", 0x1B9E77},
                                     {RunEnd::FishExtinct, "fish extinct", 0xD95F02},
                                     {RunEnd::SharksExtinct, "sharks extinct", 0x7570B3},
                                     {RunEnd::FieldFullOfFish, "field full of fish", 0xE7298A}};

// Only a sweep of exactly one parameter gets this chart, with that parameter on the x axis.
bool Shown(const Plot& plot) {
    return plot.Swept().size() == 1;
}

}  // namespace

// Builds one share per combination that has runs, for each outcome some run ended in. Shares are
// grouped by outcome in kOutcomes order, then in the iteration order of Combinations().
std::vector<OutcomeShare> OutcomeShares(const Plot& plot) {
    std::vector<OutcomeShare> shares;
    if (!Shown(plot)) {
        return shares;
    }
    const auto p = static_cast<std::size_t>(plot.Swept().front());
    for (const OutcomeLook& look : kOutcomes) {
        bool happened = false;
        for (const auto& [key, track] : plot.Combinations()) {
            // An outcome that no run in the sweep reached gets no line and no legend entry.
            happened = happened || track.Ended(look.end) > 0;
        }
        if (!happened) {
            continue;
        }
        for (const auto& [key, track] : plot.Combinations()) {
            // Combinations with no runs are skipped, so the share never divides by zero.
            if (track.runs == 0) {
                continue;
            }
            // Wilson bounds are fractions, as is the share; the drawing scales all three to
            // percent.
            const stats::Interval interval =
                stats::WilsonInterval(track.Ended(look.end), track.runs);
            shares.push_back(
                {look.end, key[p],
                 static_cast<double>(track.Ended(look.end)) / static_cast<double>(track.runs),
                 interval.low, interval.high});
        }
    }
    return shares;
}

PageSize OutcomeSharesSize(const Plot& plot) {
    // As wide as the narrowest page: the page gives it all its width.
    return Shown(plot) ? PageSize{900, kSharesHeight} : PageSize{0, 0};
}

void DrawOutcomeShares(PlotCanvas& canvas, const Plot& plot, Box box) {
    if (!Shown(plot)) {
        return;
    }
    const Parameter parameter = plot.Swept().front();
    const std::string title =
        "Outcomes by " + ParameterName(parameter) + ": share of runs, with 95 % Wilson intervals";
    // On screen the title has a fixed height; when the canvas reports a smallest text size, the
    // title wraps and y follows its last line instead.
    double y = box.y + 26;
    if (canvas.SmallestText() > 0) {
        y = canvas.WrappedText(title, box.x, box.y + 4, box.width, kPaperTitleFont, Align::Centre,
                               kTextColour) +
            4;
    } else {
        canvas.Text(title, box.x, box.y + 4, box.width, {13, true}, Align::Centre, kTextColour);
    }
    const std::vector<OutcomeShare> shares = OutcomeShares(plot);
    std::vector<LegendEntry> legend;
    for (const OutcomeLook& look : kOutcomes) {
        if (std::any_of(shares.begin(), shares.end(),
                        [&](const OutcomeShare& s) { return s.end == look.end; })) {
            legend.push_back({LegendEntry::Mark::BoldLine, Colour::Hex(look.colour), look.text});
        }
    }
    y = DrawLegend(canvas, box.x, y, box.width, legend, kLegendFont) + 4;
    // The x range spans the swept values from the first share onward. With no shares it stays 0 ..
    // 1.
    double low = 0;
    double high = 1;
    for (std::size_t k = 0; k < shares.size(); ++k) {
        low = k == 0 ? shares[k].value : std::min(low, static_cast<double>(shares[k].value));
        high = k == 0 ? shares[k].value : std::max(high, static_cast<double>(shares[k].value));
    }
    const double left = box.x + ChartFrame::LeftMargin(canvas, kTickFont, 100, true);
    const double right =
        box.Right() - canvas.TextWidth(AxisScale::Label(high * 10), kTickFont) / 2 - 4;
    const double bottom = box.Bottom() - 8 - ChartFrame::BottomMargin(canvas, kTickFont, true);
    // The x axis uses the parameter's values, and the y axis always runs 0 .. 100 percent.
    const ChartFrame frame =
        ChartFrame::Fitted(canvas, {left, y + 8, right - left, std::max(1.0, bottom - y - 8)}, low,
                           high, 0, 100, kTickFont);
    frame.Draw(kTickFont, ParameterName(parameter), "% of runs");
    const ChartFrame::Clip clip(frame);
    cairo_t* cr = canvas.Context();
    for (const OutcomeLook& look : kOutcomes) {
        std::vector<const OutcomeShare*> line;
        for (const OutcomeShare& s : shares) {
            if (s.end == look.end) {
                line.push_back(&s);
            }
        }
        if (line.empty()) {
            continue;
        }
        const Colour colour = Colour::Hex(look.colour);
        // Points are joined in the order of `line`, so the line follows Combinations() order.
        for (std::size_t k = 0; k < line.size(); ++k) {
            const double x = frame.X(line[k]->value);
            if (k == 0) {
                cairo_move_to(cr, x, frame.Y(100 * line[k]->share));
            } else {
                cairo_line_to(cr, x, frame.Y(100 * line[k]->share));
            }
        }
        canvas.SetColour(colour);
        cairo_set_line_width(cr, 1.6);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        // The intervals as bars with short caps, the estimate as a dot.
        const double cap =
            std::min(4.0, frame.Area().width / (4.0 * static_cast<double>(line.size())));
        for (const OutcomeShare* s : line) {
            const double x = frame.X(s->value);
            canvas.Line(x, frame.Y(100 * s->low), x, frame.Y(100 * s->high), colour, 0.9);
            canvas.Line(x - cap, frame.Y(100 * s->low), x + cap, frame.Y(100 * s->low), colour,
                        0.9);
            canvas.Line(x - cap, frame.Y(100 * s->high), x + cap, frame.Y(100 * s->high), colour,
                        0.9);
            canvas.SetColour(colour);
            // A new path keeps each dot from being joined by a line to the previous point.
            cairo_new_path(cr);
            cairo_arc(cr, x, frame.Y(100 * s->share), 2.2, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
}

}  // namespace kelvane
