#pragma once

// The parts of a plot's page, shared by the run chart, the sweep panels and the maps.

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

PageSize SweepPageSize(const Plot& plot);
void DrawSweepPage(PlotCanvas& canvas, const Plot& plot, const PlotContext& context);

// The maps' block below `top` of a sweep page; MapBlockSize tells how much room it takes.
PageSize MapBlockSize(const Plot& plot);
void DrawMapBlock(PlotCanvas& canvas, const Plot& plot, double top);

}  // namespace kelvane
