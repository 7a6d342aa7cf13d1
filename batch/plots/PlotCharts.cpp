// The charts of a plot's page drawn one to a file: at the size they have on the page, or at
// a figure's size for paper.

#include <algorithm>
#include <cctype>
#include <ostream>

#include "PlotPages.h"

namespace kelvane {

namespace {

// PNG charts for paper: 300 pixels an inch, as journals ask of line art's text.
constexpr double kPaperPixelsPerPoint = 300.0 / 72.0;

// "fish breed 3, variant 2 off" -> "fish-breed-3-variant-2-off": a file name's part.
std::string Slug(const std::string& text) {
    // Keeps ASCII letters and digits, lowercased; each run of any other bytes, non-ASCII bytes
    // included, becomes one hyphen, and none is added at the start. "fish 50 %, sharks 3 %" gives
    // "fish-50-sharks-3-" before the trim below.
    std::string slug;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 && byte < 0x80) {
            slug += static_cast<char>(std::tolower(byte));
        } else if (!slug.empty() && slug.back() != '-') {
            slug += '-';
        }
    }
    // Drops the hyphen left by trailing separators, so the example above ends in "3".
    while (!slug.empty() && slug.back() == '-') {
        slug.pop_back();
    }
    return slug;
}

// A `what` without letters or digits leaves `name` alone; the empty title of a single map group
// gives plain "outcome-map".
std::string Joined(const std::string& name, const std::string& what) {
    const std::string slug = Slug(what);
    return slug.empty() ? name : name + '-' + slug;
}

// A chart's size on the page and the smallest type it sets there.
struct ChartLook {
    PageSize size;
    double smallestType;
};

// Each chart's size as it was on its page, and the smallest type it set there, which a figure
// later scales to its own type size. A panel gets a margin round its cell; the survival and shares
// charts take the sweep page's full width and their block's height.
ChartLook LookOf(const Plot& plot, PlotChart::Kind kind) {
    switch (kind) {
        case PlotChart::Kind::Populations:
            return {RunChartSize(RunChart::Populations), kRunTickSize};
        case PlotChart::Kind::Phase:
            return {RunChartSize(RunChart::Phase), kRunTickSize};
        case PlotChart::Kind::Panel: {
            const PageSize cell = PanelCellSize();
            return {{cell.width + 2 * kPageMargin, cell.height + 2 * kPageMargin}, kSweepTickSize};
        }
        case PlotChart::Kind::Survival:
            return {{SweepPageSize(plot).width, SurvivalBlockSize(plot).height}, kSweepTickSize};
        case PlotChart::Kind::OutcomeShares:
            return {{SweepPageSize(plot).width, OutcomeSharesSize(plot).height}, kSweepTickSize};
        case PlotChart::Kind::OutcomeMap:
        case PlotChart::Kind::PeriodMap:
            return {MapChartSize(plot), kMapCellSize};
    }
    return {{0, 0}, 0};
}

}  // namespace

// A single run, or none, gives its two charts and nothing more. A sweep gives a panel for each
// combination, in combinations_' iteration order, plus the survival chart when it has panels, the
// outcome shares when that chart has any height, and an outcome map and a period map for each map
// group. Each entry carries its file-name part.
std::vector<PlotChart> Plot::Charts() const {
    std::vector<PlotChart> charts;
    if (runs_ <= 1) {
        charts.push_back({PlotChart::Kind::Populations, {}, 0, "populations"});
        charts.push_back({PlotChart::Kind::Phase, {}, 0, "phase-plot"});
        return charts;
    }
    if (HasPanels()) {
        const std::vector<Parameter> swept = Swept();
        for (const auto& [key, track] : combinations_) {
            charts.push_back({PlotChart::Kind::Panel, key, 0,
                              Joined("populations", Describe(track.settings, swept))});
        }
        charts.push_back({PlotChart::Kind::Survival, {}, 0, "survival"});
    }
    if (OutcomeSharesSize(*this).height > 0) {
        charts.push_back({PlotChart::Kind::OutcomeShares, {}, 0, "outcome-shares"});
    }
    const std::vector<std::string> groups = MapGroupTitles(*this);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        charts.push_back({PlotChart::Kind::OutcomeMap, {}, g, Joined("outcome-map", groups[g])});
        charts.push_back({PlotChart::Kind::PeriodMap, {}, g, Joined("period-map", groups[g])});
    }
    return charts;
}

DrawnPlot Plot::DrawChart(const PlotChart& chart, std::ostream& out, PlotFormat format,
                          const std::optional<FigureSize>& figure) const {
    const ChartLook look = LookOf(*this, chart.kind);
    const PageSize size = figure ? PageSize{figure->width, figure->height} : look.size;
    // On screen, 1.5 pixels a unit unless the longer side would pass 4200 pixels: a 1200-unit
    // chart stays at 1.5 (1800 pixels), while a 3500-unit one gets 1.2.
    const double pixels =
        figure ? kPaperPixelsPerPoint : std::min(1.5, 4200 / std::max(size.width, size.height));
    PlotCanvas canvas(size.width, size.height, format, out, pixels);
    canvas.SetMetadata(context_.metadata);
    canvas.WriteSvgText();
    // With a 7-point figure type and a run chart's 10.5, one unit is 7 / 10.5 ≈ 0.67 points, so
    // the ticks print at 7 points. From here on, Width() and Height() count these units.
    if (figure) {
        // The chart's smallest type becomes the figure's, everything else in proportion.
        canvas.UseUnits(figure->fontSize / look.smallestType, look.smallestType);
    }
    // On paper the margin is a little type: the journal's page gives the white around it.
    const double margin = figure ? look.smallestType * 0.6 : kPageMargin;
    // One box inside the margin on every side; on paper with a run chart's 10.5 that margin is 6.3
    // units.
    const Box box{margin, margin, canvas.Width() - 2 * margin, canvas.Height() - 2 * margin};
    switch (chart.kind) {
        case PlotChart::Kind::Populations:
        case PlotChart::Kind::Phase: {
            const RunChart which =
                chart.kind == PlotChart::Kind::Phase ? RunChart::Phase : RunChart::Populations;
            // On screen the chart keeps the place it has on the run page, with its legend top at
            // the margin.
            ChartPlace place = RunChartPlace(which, kPageMargin, kPageMargin);
            // A figure's place leaves areaTop and areaBottom empty, so the data area follows from
            // the legend's rows and the box's bottom.
            if (figure) {
                // Room right of the data for half the last x label.
                place = {box.x,        box.Right(),          box.y, std::nullopt, std::nullopt,
                         box.Bottom(), 2 * look.smallestType};
            }
            if (which == RunChart::Phase) {
                DrawRunPhase(canvas, *this, place);
            } else {
                DrawRunPopulations(canvas, *this, place);
            }
            break;
        }
        case PlotChart::Kind::Panel: {
            // A key not in combinations_ leaves the page blank, but it is still finished and
            // written.
            const auto found = combinations_.find(chart.combination);
            if (found != combinations_.end()) {
                DrawCombinationPanel(canvas, *this, context_, found->second, box);
            }
            break;
        }
        case PlotChart::Kind::Survival:
            // Off paper only the sides get a margin. The height is the block's own height from the
            // sweep page, so the box runs from the top edge to the bottom edge.
            DrawSurvivalChart(
                canvas, *this,
                figure ? box : Box{kPageMargin, 0, size.width - 2 * kPageMargin, size.height});
            break;
        case PlotChart::Kind::OutcomeShares:
            DrawOutcomeShares(
                canvas, *this,
                figure ? box : Box{kPageMargin, 0, size.width - 2 * kPageMargin, size.height});
            break;
        case PlotChart::Kind::OutcomeMap:
        case PlotChart::Kind::PeriodMap:
            DrawMapChart(canvas, *this, chart.group, chart.kind == PlotChart::Kind::PeriodMap, box);
            break;
    }
    // Boxes and texts are copied before Finish, so a layout check has them along with the write's
    // result in ok.
    DrawnPlot drawn;
    drawn.width = canvas.Width();
    drawn.height = canvas.Height();
    drawn.textBoxes = canvas.TextBoxes();
    drawn.texts = canvas.Texts();
    drawn.ok = canvas.Finish();
    return drawn;
}

}  // namespace kelvane
