#pragma once

// The parts of a plot's page, shared by the run chart, the sweep panels and the maps.

#include <optional>
#include <string>
#include <vector>

#include "ParameterText.h"
#include "Plot.h"
#include "PlotCanvas.h"

namespace kelvane {

inline const Colour kFishColour = Colour::Hex(0x1F6FB4);
inline const Colour kSharkColour = Colour::Hex(0xD0342C);
inline const Colour kTextColour = Colour::Hex(0x222222);
inline const Colour kNoteColour = Colour::Hex(0x555555);
inline constexpr double kPageMargin = 20;
// The smallest type each chart sets for the screen: a chart drawn for paper is scaled so
// that this is the figure's type size.
inline constexpr double kRunTickSize = 10.5;
inline constexpr double kSweepTickSize = 8.5;
inline constexpr double kMapCellSize = 7.5;
// A chart's title on paper: the figure's caption says the rest, the data keep the room.
inline const Font kPaperTitleFont{10.5, true};

// An entry of a legend: a short line (thin or bold), a filled swatch or a dot, and its text.
struct LegendEntry {
    enum class Mark { BoldLine, ThinLine, Swatch, Dot };
    Mark mark;
    Colour colour;
    std::string text;
    double alpha = 1;
};

// The title block: a bold title and lines below it, each centred and fitted to the width.
// Returns the y below it.
double DrawHeading(PlotCanvas& canvas, double top, const std::string& title,
                   const std::vector<std::string>& lines);
// A legend in one row centred in x .. x + width (entries that do not fit are fitted with
// the rest). Returns the y below it.
double DrawLegend(PlotCanvas& canvas, double x, double top, double width,
                  const std::vector<LegendEntry>& entries, Font font);

// "fish 50 %, sharks 3 %, fish breed 6, ..." for the given parameters, or all of them.
std::string Describe(const BatchSettings& settings, const std::vector<Parameter>& which);

// The pages: each measures what it needs and draws into a canvas it sizes itself.
struct PageSize {
    double width;
    double height;
};
PageSize RunPageSize();
void DrawRunPage(PlotCanvas& canvas, const Plot& plot, const PlotContext& context);

// Where a chart with a legend above its data goes: the legend spans left .. right from
// legendTop; the data areas, their axis labels left of and below them, fill the rest down to
// bottom. The page gives the data areas' top and bottom; alone they follow from the legend's
// rows (with room for the highest tick label) and from `bottom`. rightRoom is left free
// right of the data (half the last x label).
struct ChartPlace {
    double left = 0;
    double right = 0;
    double legendTop = 0;
    std::optional<double> areaTop;
    std::optional<double> areaBottom;
    double bottom = 0;
    double rightRoom = 0;
};

// The two charts of a run's page: the populations over time and the phase plot. Their size
// and place on the page, with the legend's top at `top` and its left at `left`.
enum class RunChart { Populations, Phase };
PageSize RunChartSize(RunChart chart);
ChartPlace RunChartPlace(RunChart chart, double left, double top);
void DrawRunPopulations(PlotCanvas& canvas, const Plot& plot, const ChartPlace& place);
void DrawRunPhase(PlotCanvas& canvas, const Plot& plot, const ChartPlace& place);

// The panel of one combination of a sweep's page, in `cell`, and the cell's size there.
PageSize PanelCellSize();
void DrawCombinationPanel(PlotCanvas& canvas, const Plot& plot, const PlotContext& context,
                          const CombinationTrack& track, Box cell);

PageSize SweepPageSize(const Plot& plot);
void DrawSweepPage(PlotCanvas& canvas, const Plot& plot, const PlotContext& context);

// The fish's survival curves below `top` of a sweep page, while it has panels; alone, in
// `box` (its title wrapped to the width on paper).
PageSize SurvivalBlockSize(const Plot& plot);
void DrawSurvivalBlock(PlotCanvas& canvas, const Plot& plot, double top);
void DrawSurvivalChart(PlotCanvas& canvas, const Plot& plot, Box box);

// A sweep of one parameter: for each way its runs ended (that some run did), the share of
// the runs of each value that ended so and its 95 % Wilson interval, in the order of
// kOutcomes' ends and then of the values; drawn as lines with interval bars in `box`.
struct OutcomeShare {
    RunEnd end;
    std::int32_t value;
    double share;
    double low;
    double high;
};
std::vector<OutcomeShare> OutcomeShares(const Plot& plot);
PageSize OutcomeSharesSize(const Plot& plot);
void DrawOutcomeShares(PlotCanvas& canvas, const Plot& plot, Box box);

// The maps' block below `top` of a sweep page; MapBlockSize tells how much room it takes.
PageSize MapBlockSize(const Plot& plot);
void DrawMapBlock(PlotCanvas& canvas, const Plot& plot, double top);

// The maps alone: what sets each group apart ("fasting 3"; empty with one group), the size
// of one map with its colour scale as on the page, and the map of group `group` (with its
// colour scale below it) in `box`, its cells fitted to the box.
std::vector<std::string> MapGroupTitles(const Plot& plot);
PageSize MapChartSize(const Plot& plot);
void DrawMapChart(PlotCanvas& canvas, const Plot& plot, std::size_t group, bool periods, Box box);

}  // namespace kelvane
