// Maps of a sweep's outcomes over two of its swept parameters: each cell coloured by the
// share of runs in which both species lived to the end, annotated with the mean fish and
// sharks after settling; beside each, the same cells coloured by the fish's mean period.
// With more swept parameters, one pair of maps per combination of the others, in a grid;
// with one (and too many combinations for panels), maps of one row.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "PlotPages.h"

namespace kelvane {

namespace {

constexpr double kBlockHeading = 76;
constexpr double kMapTitle = 20;
constexpr double kMaxBlockWidth = 2400;
const Font kValueFont{9, false};
const Font kNameFont{10.5, false};
const Font kCellFont{kMapCellSize, false};

struct MapLayout {
    Parameter x = Parameter::FishPercent;
    Parameter y = Parameter::SharkPercent;
    std::vector<std::int32_t> xs;
    std::vector<std::int32_t> ys;
    std::vector<Parameter> others;
    std::vector<std::vector<std::int32_t>> groups;  // values of the others, one per map
    std::int64_t columns = 1;                       // of maps
    double cellWidth = 0;
    double cellHeight = 0;
    double mapWidth = 0;  // one map with its labels; its period map takes as much again
    double mapHeight = 0;
    double labelWidth = 0;  // left of a map's cells
};

std::vector<std::int32_t> Values(const Plot& plot, Parameter p) {
    std::set<std::int32_t> values;
    for (const auto& [key, track] : plot.Combinations()) {
        values.insert(key[static_cast<std::size_t>(p)]);
    }
    return {values.begin(), values.end()};
}

// The two parameters with the most values span the maps (the faster-varying across), the
// others choose the map. A sweep of one parameter has a map only when there are no panels
// to show its outcomes, or when asked for (PlotContext::oneRowMap): one row, its y axis the first
// fixed parameter with its one value.
std::optional<MapLayout> Layout(const Plot& plot) {
    std::vector<Parameter> swept = plot.Swept();
    if (swept.empty() || (swept.size() == 1 && plot.HasPanels() && !plot.Context().oneRowMap)) {
        return std::nullopt;
    }
    MapLayout layout;
    if (swept.size() == 1) {
        layout.x = swept[0];
        layout.y = *std::find_if(kParameters.begin(), kParameters.end(),
                                 [&](Parameter p) { return p != layout.x; });
    } else {
        std::vector<Parameter> byCount = swept;
        std::stable_sort(byCount.begin(), byCount.end(), [&](Parameter a, Parameter b) {
            return Values(plot, a).size() > Values(plot, b).size();
        });
        layout.x = std::max(byCount[0], byCount[1]);
        layout.y = std::min(byCount[0], byCount[1]);
    }
    layout.xs = Values(plot, layout.x);
    layout.ys = Values(plot, layout.y);
    for (const Parameter p : swept) {
        if (p != layout.x && p != layout.y) {
            layout.others.push_back(p);
        }
    }
    std::set<std::vector<std::int32_t>> groups;
    for (const auto& [key, track] : plot.Combinations()) {
        std::vector<std::int32_t> group;
        for (const Parameter p : layout.others) {
            group.push_back(key[static_cast<std::size_t>(p)]);
        }
        groups.insert(group);
    }
    layout.groups.assign(groups.begin(), groups.end());
    const auto maps = static_cast<std::int64_t>(layout.groups.size());
    layout.columns = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(maps)))), 1, 8);
    const auto nx = static_cast<double>(layout.xs.size());
    const auto ny = static_cast<double>(layout.ys.size());
    // Room for the cells of one map: the block's width shared by its columns.
    // (The period maps beside them take as much again: the cells keep their outcome maps' size.)
    const double room = std::min(900.0, kMaxBlockWidth / static_cast<double>(layout.columns) - 110);
    layout.cellWidth = std::clamp(room / nx, 3.0, 72.0);
    // A single row is kept tall enough to be seen as a row.
    layout.cellHeight = std::clamp(std::min(layout.cellWidth * 0.75, room * 0.8 / ny),
                                   layout.ys.size() == 1 ? 16.0 : 3.0, 44.0);
    layout.labelWidth = 60;
    layout.mapWidth = layout.labelWidth + nx * layout.cellWidth + 30;
    layout.mapHeight = kMapTitle + ny * layout.cellHeight + 44;
    return layout;
}

// The colour at `fraction` (0 .. 1) of a scale through three colours.
Colour OnScale(const Colour (&stops)[3], double fraction) {
    const double t = std::clamp(fraction, 0.0, 1.0) * 2;
    const int k = std::min(static_cast<int>(t), 1);
    const double f = t - k;
    const Colour& a = stops[k];
    const Colour& b = stops[k + 1];
    return {a.red + (b.red - a.red) * f, a.green + (b.green - a.green) * f,
            a.blue + (b.blue - a.blue) * f};
}

// Pale sand for no coexistence through to deep green for all runs.
Colour ShareColour(double share) {
    static const Colour stops[] = {Colour::Hex(0xF6E8C3), Colour::Hex(0x80CDC1),
                                   Colour::Hex(0x01665E)};
    return OnScale(stops, share);
}

// The fish's period from the shortest (pale) to the longest of the sweep (deep purple).
Colour PeriodColour(double fraction) {
    static const Colour stops[] = {Colour::Hex(0xEFEDF5), Colour::Hex(0x9E9AC8),
                                   Colour::Hex(0x3F007D)};
    return OnScale(stops, fraction);
}

// The runs whose figures a cell shows: those in which both species lived to the end, so
// that a cell coloured for coexistence never carries the means of runs whose fish filled
// the field or died out.
const stats::CombinationStatistics::Coexisting& Averaged(const Plot& plot,
                                                         const ParameterValues& key) {
    return plot.StatisticsOf(key)->coexisting;
}

std::optional<double> MeanOf(const stats::Moments& values) {
    return values.Count() > 0 ? std::optional(values.Mean()) : std::nullopt;
}

// The shortest and longest mean period of the sweep's combinations, if any shows one.
std::optional<std::pair<double, double>> PeriodRange(const Plot& plot) {
    std::optional<std::pair<double, double>> range;
    for (const auto& [key, track] : plot.Combinations()) {
        const stats::Moments& period = Averaged(plot, key).period;
        if (period.Count() > 0) {
            range = range ? std::pair{std::min(range->first, period.Mean()),
                                      std::max(range->second, period.Mean())}
                          : std::pair{period.Mean(), period.Mean()};
        }
    }
    return range;
}

using PeriodSpan = std::optional<std::pair<double, double>>;

// What a cell of a map shows: its colour, or nothing for a grey cell. `range`: the sweep's
// PeriodRange, for a period map.
std::optional<Colour> CellColour(const Plot& plot, const ParameterValues& key,
                                 const CombinationTrack& track, const PeriodSpan* range) {
    if (range == nullptr) {
        return ShareColour(track.Coexisting());
    }
    const stats::Moments& period = Averaged(plot, key).period;
    if (period.Count() == 0 || !*range) {
        return std::nullopt;
    }
    const double span = (*range)->second - (*range)->first;
    return PeriodColour(span > 0 ? (period.Mean() - (*range)->first) / span : 0.5);
}

bool Dark(Colour c) {
    return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue < 0.5;
}

std::string Rounded(const std::optional<double>& value) {
    return value ? std::to_string(std::llround(*value)) : "\u2013";
}

// Every k-th label, so that neighbouring labels keep apart.
std::size_t LabelStride(double room, double cell) {
    return static_cast<std::size_t>(std::max(1.0, std::ceil(room / cell)));
}

// The outcome map of a group, or with the sweep's PeriodRange its period map.
void DrawMap(PlotCanvas& canvas, const Plot& plot, const MapLayout& layout,
             const std::vector<std::int32_t>& group, double left, double top,
             const PeriodSpan* periods) {
    std::string title;
    for (std::size_t k = 0; k < layout.others.size(); ++k) {
        title += (title.empty() ? "" : ", ") + ParameterText(layout.others[k], group[k]);
    }
    canvas.Text(title, left, top, layout.mapWidth - 10, {10.5, true}, Align::Centre, kTextColour);
    const double cellsLeft = left + layout.labelWidth;
    const double cellsTop = top + kMapTitle;
    const double w = layout.cellWidth;
    const double h = layout.cellHeight;
    const auto nx = static_cast<std::int32_t>(layout.xs.size());
    const auto ny = static_cast<std::int32_t>(layout.ys.size());
    canvas.FillRect({cellsLeft, cellsTop, nx * w, ny * h}, Colour::Hex(0xDDDDDD));

    // The colours as an image of one pixel per cell: compact in every format.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, nx, ny);
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    std::fill(data, data + static_cast<std::ptrdiff_t>(stride) * ny, 0);
    ParameterValues key = ValuesOf(plot.Combinations().begin()->second.settings);
    for (std::size_t k = 0; k < layout.others.size(); ++k) {
        key[static_cast<std::size_t>(layout.others[k])] = group[k];
    }
    std::map<std::pair<std::int32_t, std::int32_t>,
             std::pair<ParameterValues, const CombinationTrack*>>
        cells;
    for (std::int32_t j = 0; j < ny; ++j) {
        for (std::int32_t i = 0; i < nx; ++i) {
            key[static_cast<std::size_t>(layout.x)] = layout.xs[static_cast<std::size_t>(i)];
            key[static_cast<std::size_t>(layout.y)] = layout.ys[static_cast<std::size_t>(j)];
            const auto found = plot.Combinations().find(key);
            if (found == plot.Combinations().end() || found->second.runs == 0) {
                continue;
            }
            cells[{i, j}] = {key, &found->second};
            const std::optional<Colour> colour = CellColour(plot, key, found->second, periods);
            if (!colour) {
                continue;
            }
            const Colour c = *colour;
            auto* row = reinterpret_cast<std::uint32_t*>(
                data + static_cast<std::ptrdiff_t>(ny - 1 - j) * stride);
            row[i] = 0xFF000000u | (static_cast<std::uint32_t>(std::lround(c.red * 255)) << 16) |
                     (static_cast<std::uint32_t>(std::lround(c.green * 255)) << 8) |
                     static_cast<std::uint32_t>(std::lround(c.blue * 255));
        }
    }
    cairo_surface_mark_dirty(image);
    cairo_t* cr = canvas.Context();
    cairo_save(cr);
    cairo_translate(cr, cellsLeft, cellsTop);
    cairo_scale(cr, w, h);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
    if (w >= 8 && h >= 8) {
        for (std::int32_t i = 1; i < nx; ++i) {
            canvas.Line(cellsLeft + i * w, cellsTop, cellsLeft + i * w, cellsTop + ny * h,
                        Colour::Hex(0xFFFFFF), 1);
        }
        for (std::int32_t j = 1; j < ny; ++j) {
            canvas.Line(cellsLeft, cellsTop + j * h, cellsLeft + nx * w, cellsTop + j * h,
                        Colour::Hex(0xFFFFFF), 1);
        }
    }
    canvas.StrokeRect({cellsLeft, cellsTop, nx * w, ny * h}, Colour::Hex(0x444444), 0.8);

    // The settled means where they fit the cell: fish above sharks, or "fish/sharks" on
    // one line in a wide, low cell.
    const double cellLine = canvas.LineHeight(kCellFont);
    const bool twoLines = w >= canvas.TextWidth("00000", kCellFont) + 2 && h >= 2 * cellLine + 1;
    const bool oneLine =
        !twoLines && w >= canvas.TextWidth("0000/0000", kCellFont) + 4 && h >= cellLine + 2;
    for (const auto& [at, cell] : cells) {
        const auto& [cellKey, track] = cell;
        if (!twoLines && !oneLine) {
            break;
        }
        const double x = cellsLeft + at.first * w;
        const std::optional<Colour> colour = CellColour(plot, cellKey, *track, periods);
        const Colour text = colour && Dark(*colour) ? Colour::Hex(0xFFFFFF) : kTextColour;
        if (periods != nullptr) {
            const double y = cellsTop + (ny - 1 - at.second) * h + (h - cellLine) / 2;
            canvas.Text(Rounded(MeanOf(Averaged(plot, cellKey).period)), x + 1, y, w - 2, kCellFont,
                        Align::Centre, text);
            continue;
        }
        // The settled means average the coexisting runs that went past the settling cycles:
        // where those are fewer than the cell's runs, a third line says how many, room
        // allowing.
        const stats::CombinationStatistics::Coexisting& averaged = Averaged(plot, cellKey);
        const std::optional<double> fish = MeanOf(averaged.fishMean);
        const std::optional<double> sharks = MeanOf(averaged.sharksMean);
        const auto meanRuns = averaged.fishMean.Count();
        const bool partial =
            meanRuns > 0 && meanRuns < track->runs && twoLines && h >= 3 * cellLine + 1.5;
        const double lines = twoLines ? (partial ? 3 : 2) : 1;
        const double y = cellsTop + (ny - 1 - at.second) * h + (h - lines * cellLine) / 2;
        if (twoLines) {
            canvas.Text(Rounded(fish), x + 1, y, w - 2, kCellFont, Align::Centre, text);
            canvas.Text(Rounded(sharks), x + 1, y + cellLine, w - 2, kCellFont, Align::Centre,
                        text);
            if (partial) {
                canvas.Text("n=" + std::to_string(meanRuns), x + 1, y + 2 * cellLine + 0.5, w - 2,
                            kCellFont, Align::Centre, text);
            }
        } else {
            canvas.Text(Rounded(fish) + "/" + Rounded(sharks), x + 1, y, w - 2, kCellFont,
                        Align::Centre, text, 4);
        }
    }

    // Values along the axes, every k-th where they would crowd.
    const double valueLine = canvas.LineHeight(kValueFont);
    double widest = 0;
    for (const std::int32_t v : layout.xs) {
        widest = std::max(widest, canvas.TextWidth(ValueText(layout.x, v), kValueFont));
    }
    const std::size_t xStride = LabelStride(widest + 4, w);
    for (std::size_t i = 0; i < layout.xs.size(); i += xStride) {
        const double centre = cellsLeft + (static_cast<double>(i) + 0.5) * w;
        const std::string text = ValueText(layout.x, layout.xs[i]);
        const double width = canvas.TextWidth(text, kValueFont);
        canvas.Text(text, centre - width / 2 - 1, cellsTop + ny * h + 3, width + 2, kValueFont,
                    Align::Centre, kTextColour);
    }
    canvas.Text(ParameterName(layout.x), cellsLeft, cellsTop + ny * h + 5 + valueLine, nx * w,
                kNameFont, Align::Centre, kTextColour);
    // The one row of a map of one swept parameter is named beside it ("fish 50 %"): too
    // low for the name along the axis.
    const bool oneRow = layout.ys.size() == 1;
    const std::size_t yStride = LabelStride(valueLine * 1.1, h);
    const double valueRoom = layout.labelWidth - (oneRow ? 0 : canvas.LineHeight(kNameFont)) - 6;
    for (std::size_t j = 0; j < layout.ys.size(); j += yStride) {
        const double centre =
            cellsTop + (static_cast<double>(ny) - 0.5 - static_cast<double>(j)) * h;
        canvas.Text(
            oneRow ? ParameterText(layout.y, layout.ys[j]) : ValueText(layout.y, layout.ys[j]),
            cellsLeft - 4 - valueRoom, centre - valueLine / 2, valueRoom, kValueFont, Align::Right,
            kTextColour);
    }
    if (!oneRow) {
        canvas.UpwardText(ParameterName(layout.y), left + canvas.LineHeight(kNameFont) / 2 + 1,
                          cellsTop + ny * h / 2, ny * h, kNameFont, kTextColour);
    }
}

constexpr double kScaleHeight = 10;

// A colour scale kScaleHeight high, its ends labelled left and right of it.
void DrawColourScale(PlotCanvas& canvas, const Plot& plot, bool periods, double barLeft,
                     double barTop, double barWidth) {
    const Font scaleFont{9, false};
    const auto range = PeriodRange(plot);
    const std::string shortest = range ? std::to_string(std::llround(range->first)) : "\u2013";
    const std::string longest = range ? std::to_string(std::llround(range->second)) : "\u2013";
    for (int k = 0; k < 60; ++k) {
        canvas.FillRect({barLeft + k * barWidth / 60, barTop, barWidth / 60 + 0.3, kScaleHeight},
                        periods ? PeriodColour(k / 59.0) : ShareColour(k / 59.0));
    }
    canvas.StrokeRect({barLeft, barTop, barWidth, kScaleHeight}, Colour::Hex(0x444444), 0.6);
    canvas.Text(periods ? shortest : "0 %", barLeft - 40, barTop - 1, 36, scaleFont, Align::Right,
                kTextColour);
    canvas.Text(periods ? longest : "100 %", barLeft + barWidth + 4, barTop - 1, 40, scaleFont,
                Align::Left, kTextColour);
}

std::string MapChartTitle(bool periods) {
    return periods ? "The fish's period in chronons, mean over the coexisting runs that show one"
                   : "Share of runs in which both species lived to the end";
}

// Room a map alone takes above its cells (its title) and below them (the colour scale).
constexpr double kChartTitle = 22;
constexpr double kChartScale = 28;

}  // namespace

std::vector<std::string> MapGroupTitles(const Plot& plot) {
    const std::optional<MapLayout> layout = Layout(plot);
    std::vector<std::string> titles;
    for (const std::vector<std::int32_t>& group :
         layout ? layout->groups : decltype(layout->groups){}) {
        std::string title;
        for (std::size_t k = 0; k < layout->others.size(); ++k) {
            title += (title.empty() ? "" : ", ") + ParameterText(layout->others[k], group[k]);
        }
        titles.push_back(title);
    }
    return titles;
}

PageSize MapChartSize(const Plot& plot) {
    const std::optional<MapLayout> layout = Layout(plot);
    if (!layout) {
        return {0, 0};
    }
    return {layout->mapWidth + 2 * kPageMargin,
            kChartTitle + layout->mapHeight + kChartScale + 2 * kPageMargin};
}

void DrawMapChart(PlotCanvas& canvas, const Plot& plot, std::size_t group, bool periods, Box box) {
    std::optional<MapLayout> layout = Layout(plot);
    if (!layout || group >= layout->groups.size()) {
        return;
    }
    double top = box.y;
    if (canvas.SmallestText() > 0) {
        top = canvas.WrappedText(MapChartTitle(periods), box.x, top, box.width, kPaperTitleFont,
                                 Align::Centre, kTextColour) +
              4;
        // On paper the cells fill the room the labels leave, and the labels take what their
        // type needs.
        double widest = 0;
        for (const std::int32_t v : layout->ys) {
            widest = std::max(widest,
                              canvas.TextWidth(layout->ys.size() == 1 ? ParameterText(layout->y, v)
                                                                      : ValueText(layout->y, v),
                                               kValueFont));
        }
        layout->labelWidth = widest + canvas.LineHeight(kNameFont) + 10;
        const auto nx = static_cast<double>(layout->xs.size());
        const auto ny = static_cast<double>(layout->ys.size());
        const double tail = canvas.TextWidth(ValueText(layout->x, layout->xs.back()), kValueFont);
        layout->cellWidth = std::max(1.0, (box.width - layout->labelWidth - tail / 2 - 4) / nx);
        const double room = box.Bottom() - top - kMapTitle - kChartScale - 3 * 2 -
                            canvas.LineHeight(kValueFont) - canvas.LineHeight(kNameFont) - 8;
        layout->cellHeight = std::max(1.0, std::min(room / ny, layout->cellWidth * 1.5));
        layout->mapWidth = box.width + 10;  // DrawMap fits its title to mapWidth - 10
        layout->mapHeight = kMapTitle + ny * layout->cellHeight + 44;
    } else {
        canvas.Text(MapChartTitle(periods), box.x, top, box.width, {10.5, true}, Align::Centre,
                    kTextColour);
        top += kChartTitle;
    }
    const auto range = PeriodRange(plot);
    DrawMap(canvas, plot, *layout, layout->groups[group], box.x, top, periods ? &range : nullptr);
    const double barWidth = std::min(200.0, box.width - 90);
    DrawColourScale(canvas, plot, periods, box.x + (box.width - barWidth) / 2,
                    top + layout->mapHeight + 4, barWidth);
}

PageSize MapBlockSize(const Plot& plot) {
    const std::optional<MapLayout> layout = Layout(plot);
    if (!layout) {
        return {0, 0};
    }
    const auto maps = static_cast<std::int64_t>(layout->groups.size());
    const std::int64_t rows = (maps + layout->columns - 1) / layout->columns;
    return {std::max(700.0,
                     2 * kPageMargin + 2 * layout->mapWidth * static_cast<double>(layout->columns)),
            kBlockHeading + layout->mapHeight * static_cast<double>(rows)};
}

void DrawMapBlock(PlotCanvas& canvas, const Plot& plot, double top) {
    const std::optional<MapLayout> layout = Layout(plot);
    if (!layout) {
        return;
    }
    const double width = canvas.Width() - 2 * kPageMargin;
    canvas.Text("Outcome map: share of runs in which both species lived to the end", kPageMargin,
                top + 4, width, {13, true}, Align::Centre, kTextColour);
    canvas.Text(
        "and beside it the period map: the fish's cycle in chronons, mean over those runs "
        "that show one",
        kPageMargin, top + 22, width, {11, true}, Align::Centre, kTextColour);
    // The two colour scales side by side, each with its ends labelled.
    const double barWidth = 200;
    const double barTop = top + 42;
    for (const bool periods : {false, true}) {
        const double barLeft = kPageMargin + width / 2 + (periods ? 60 : -60 - barWidth);
        DrawColourScale(canvas, plot, periods, barLeft, barTop, barWidth);
    }
    const Font scaleFont{9, false};
    canvas.Text(
        "grey: not run, or (right) no coexisting run that cycled; in a cell: the mean fish "
        "(above, or left of /) and sharks from chronon " +
            std::to_string(RunSummary::kSettlingCycles + 1) +
            " on, over the runs in which both lived to the end (n=: how many, where fewer than "
            "the cell's runs and there is room), or their period, where they fit",
        kPageMargin, barTop + 14, width, scaleFont, Align::Centre, kNoteColour);
    const auto range = PeriodRange(plot);
    const double mapsLeft =
        kPageMargin +
        std::max(0.0, (width - 2 * layout->mapWidth * static_cast<double>(layout->columns)) / 2);
    for (std::size_t m = 0; m < layout->groups.size(); ++m) {
        const auto column = static_cast<std::int64_t>(m) % layout->columns;
        const auto row = static_cast<std::int64_t>(m) / layout->columns;
        const double left = mapsLeft + static_cast<double>(2 * column) * layout->mapWidth;
        const double mapTop = top + kBlockHeading + static_cast<double>(row) * layout->mapHeight;
        DrawMap(canvas, plot, *layout, layout->groups[m], left, mapTop, nullptr);
        DrawMap(canvas, plot, *layout, layout->groups[m], left + layout->mapWidth, mapTop, &range);
    }
}

}  // namespace kelvane
