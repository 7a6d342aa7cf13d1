// The page of a sweep: a heading, a panel per combination and the fish's survival curves
// (while there are few enough of them) and the outcome and period maps when two or more
// parameters vary.

#include <algorithm>
#include <cmath>
#include <set>

#include "ChartFrame.h"
#include "PlotPages.h"

namespace kelvane {

namespace {

// A grid cell takes kPanelWidth by kPanelHeight on the page. The panel inside is narrowed by
// kPanelPadding on both sides and shortened by it once, which PanelCellSize and the cell in
// DrawSweepPage both repeat.
constexpr double kPanelWidth = 300;
constexpr double kPanelHeight = 226;
// Panels start at this fixed height on every sweep page, whatever height the heading and legends
// actually reach.
constexpr double kHeadingHeight = 128;
constexpr double kPanelPadding = 8;
const Font kPanelTitleFont{10.5, false};
const Font kTickFont{kSweepTickSize, false};

// Columns of the panel grid: the values of the fastest-varying swept parameter when
// exactly two vary (a panel grid that reads like a table), else about a square.
std::int64_t PanelColumns(const Plot& plot) {
    const auto count = static_cast<std::int64_t>(plot.Combinations().size());
    const std::vector<Parameter> swept = plot.Swept();
    if (swept.size() == 2) {
        std::set<std::int32_t> values;
        for (const auto& [key, track] : plot.Combinations()) {
            // A key holds one value per parameter, indexed by Parameter, so this collects the
            // distinct values of the second swept parameter.
            values.insert(key[static_cast<std::size_t>(swept[1])]);
        }
        const auto columns = static_cast<std::int64_t>(values.size());
        // Those values become the columns only if there are at most ten of them and they fill the
        // rows exactly. With 3 values and 12 combinations, 3 × 4 = 12 gives 3 columns; with 7
        // combinations, 3 × 3 = 9 ≠ 7, so the grid falls back.
        if (columns <= 10 && columns * ((count + columns - 1) / columns) == count) {
            return columns;
        }
    }
    // The fallback is about square: 12 combinations give ceil(√12) = 4 columns. No combinations
    // give 0, which the clamp raises to 1, so callers never divide by zero.
    return std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(count)))), 1, 10);
}

// The panels share one y ceiling per species, so heights compare across the grid. Both ceilings
// start at 1, so counts that stay at zero still get an axis with height.
struct PanelScales {
    double fishHigh = 1;
    double sharkHigh = 1;
};

// Each ceiling is the largest value found over every replicate's bucket means and every point of
// each combination's ongoing mean.
PanelScales Scales(const Plot& plot) {
    PanelScales scales;
    for (const auto& [key, track] : plot.Combinations()) {
        for (const BucketSeries& replicate : track.replicates) {
            for (const BucketSpread& b : replicate.Fish()) {
                scales.fishHigh = std::max(scales.fishHigh, b.Mean());
            }
            for (const BucketSpread& b : replicate.Sharks()) {
                scales.sharkHigh = std::max(scales.sharkHigh, b.Mean());
            }
        }
        if (track.mean) {
            for (const OngoingMean::Point& p : track.mean->Means(plot.Horizon())) {
                scales.fishHigh = std::max(scales.fishHigh, p.fish);
                scales.sharkHigh = std::max(scales.sharkHigh, p.sharks);
            }
        }
    }
    return scales;
}

// A replicate's line: its bucket means, up to its last cycle; a run that ended before the
// horizon gets a dot there, and nothing after it.
void DrawReplicate(PlotCanvas& canvas, const ChartFrame& frame, const BucketSeries& series,
                   const std::vector<BucketSpread>& buckets, double horizon) {
    cairo_t* cr = canvas.Context();
    const auto width = static_cast<double>(series.Width());
    double lastX = 0;
    double lastY = 0;
    for (std::size_t k = 0; k < buckets.size(); ++k) {
        // Bucket k starts at k × width and is centred within its own cycles. With width 10, a full
        // bucket 2 sits at 20 + 5.5 = 25.5, and a last bucket of 3 cycles sits 2 cycles into its
        // span.
        const double centre =
            static_cast<double>(k) * width + (static_cast<double>(buckets[k].cycles) + 1) / 2;
        lastX = frame.X(centre);
        lastY = frame.Y(buckets[k].Mean());
        if (k == 0) {
            cairo_move_to(cr, lastX, lastY);
        } else {
            cairo_line_to(cr, lastX, lastY);
        }
    }
    // The dot appears only for a series whose cycles stop short of the horizon. The new sub-paths
    // keep the arc from being joined to the last line and the next path from starting at the dot.
    // Nothing is stroked here; DrawPanel strokes every replicate together.
    if (!buckets.empty() && static_cast<double>(series.Cycles()) < horizon) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, lastX, lastY, 1.6, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
    }
}

void DrawPanel(PlotCanvas& canvas, const Plot& plot, const PlotContext& context,
               const CombinationTrack& track, const std::vector<Parameter>& swept, Box cell,
               const PanelScales& scales) {
    std::string label = Describe(track.settings, swept);
    // With no swept parameter the label is empty, so it falls back to a phrase that depends on
    // whether the runs are known to be all of them.
    if (label.empty()) {
        label = context.runsKnown ? "all runs" : "the runs drawn";
    }
    const double titleLine = canvas.LineHeight(kPanelTitleFont);
    canvas.Text(label, cell.x, cell.y, cell.width, kPanelTitleFont, Align::Centre, kTextColour, 6);
    // The outcome line turns bold and red once any run ended other than by RunEnd::RanOut.
    const bool ended = track.Ended(RunEnd::RanOut) < track.runs;
    canvas.Text(track.OutcomeText(), cell.x, cell.y + titleLine, cell.width,
                {kPanelTitleFont.size * 0.95, ended}, Align::Centre,
                ended ? Colour::Hex(0x8A1C14) : kNoteColour, 6);

    const double line = canvas.LineHeight(kTickFont);
    const double left =
        cell.x + ChartFrame::LeftMargin(canvas, kTickFont, scales.fishHigh * 10, true);
    // The horizon is at least 1, so the x scale never spans zero.
    const auto horizon = static_cast<double>(std::max<std::int64_t>(plot.Horizon(), 1));
    // Room on the right for half the last x label.
    const double right =
        cell.Right() - canvas.TextWidth(AxisScale::Label(horizon * 10), kTickFont) / 2;
    const double top = cell.y + 2 * titleLine + line;
    const double bottom = cell.Bottom() - ChartFrame::BottomMargin(canvas, kTickFont, false);
    const double gap = line * 1.3;
    // The two rows stack in the cell, fish above and sharks below, splitting what remains after
    // the gap between them.
    const double rowHeight = (bottom - top - gap) / 2;
    const ChartFrame fish = ChartFrame::Fitted(canvas, {left, top, right - left, rowHeight}, 0,
                                               horizon, 0, scales.fishHigh, kTickFont);
    // The sharks row reuses the fish frame's x scale, so both rows line up cycle for cycle. Its y
    // scale comes from a frame fitted only to 0..sharkHigh; that frame's x range and y position
    // are never used.
    const ChartFrame sharks(canvas, {left, top + rowHeight + gap, right - left, rowHeight},
                            fish.XScale(),
                            ChartFrame::Fitted(canvas, {left, 0, right - left, rowHeight}, 0, 1, 0,
                                               scales.sharkHigh, kTickFont)
                                .YScale());
    fish.Draw(kTickFont, "", "fish", false);
    sharks.Draw(kTickFont, "", "sharks");

    cairo_t* cr = canvas.Context();
    // The body runs once per row, fish then sharks, each with its own frame, colour, and choice of
    // fields.
    for (const auto& [frame, colour, isFish] :
         {std::tuple{&fish, kFishColour, true}, std::tuple{&sharks, kSharkColour, false}}) {
        // Clip lasts for one row, so every drawing below is cut to that row's area.
        const ChartFrame::Clip clip(*frame);
        for (const BucketSeries& replicate : track.replicates) {
            DrawReplicate(canvas, *frame, replicate, isFish ? replicate.Fish() : replicate.Sharks(),
                          horizon);
        }
        // Every replicate path built above is stroked at once, thin and faint, before the band and
        // mean are drawn over it.
        canvas.SetColour(colour, 0.45);
        cairo_set_line_width(cr, 0.6);
        cairo_stroke(cr);
        if (track.band) {
            // The band: its upper edge forwards, its lower edge back, at the buckets' centres
            // as the mean line is drawn.
            const std::vector<MeanBand::Interval> band = track.band->Intervals();
            auto centre = [&](const MeanBand::Interval& b) {
                // An interval is centred at (firstCycle + endCycle + 1) / 2; firstCycle 10 and
                // endCycle 20 give 15.5.
                return frame->X(static_cast<double>(b.firstCycle + b.endCycle + 1) / 2);
            };
            for (std::size_t k = 0; k < band.size(); ++k) {
                const double high = isFish ? band[k].fishHigh : band[k].sharksHigh;
                if (k == 0) {
                    cairo_move_to(cr, centre(band[k]), frame->Y(high));
                } else {
                    cairo_line_to(cr, centre(band[k]), frame->Y(high));
                }
            }
            // `k-- > 0` counts a size_t down to 0 without wrapping, closing the band's outline
            // back to its first point.
            for (std::size_t k = band.size(); k-- > 0;) {
                cairo_line_to(cr, centre(band[k]),
                              frame->Y(isFish ? band[k].fishLow : band[k].sharksLow));
            }
            cairo_close_path(cr);
            canvas.SetColour(colour, 0.28);
            cairo_fill(cr);
        }
        if (track.mean) {
            // Solid while every run is still going, dashed where the mean is of fewer; at
            // its end, how many runs it averages there when that is not all of them.
            const std::vector<OngoingMean::Point> means = track.mean->Means(plot.Horizon());
            const std::int64_t runs = track.mean->Runs();
            canvas.SetColour(colour);
            cairo_set_line_width(cr, 1.6);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            double x = 0, y = 0;
            // Each segment is stroked separately so its dash can differ. A segment is dashed when
            // fewer than all the runs lasted through its end point.
            for (std::size_t k = 0; k < means.size(); ++k) {
                const double nextX =
                    frame->X(static_cast<double>(means[k].firstCycle + means[k].endCycle + 1) / 2);
                const double nextY = frame->Y(isFish ? means[k].fish : means[k].sharks);
                if (k > 0) {
                    const double dash[] = {3.0, 2.0};
                    // A count of 2 turns the 3-on, 2-off dash on, and 0 turns it off.
                    cairo_set_dash(cr, dash, means[k].runsThroughout < runs ? 2 : 0, 0);
                    cairo_move_to(cr, x, y);
                    cairo_line_to(cr, nextX, nextY);
                    cairo_stroke(cr);
                }
                x = nextX;
                y = nextY;
            }
            // The dash is cleared so that later strokes, the next row and other panels, start out
            // solid.
            cairo_set_dash(cr, nullptr, 0, 0);
            if (!means.empty() && means.back().runsGoing < runs) {
                const std::string count = "n=" + std::to_string(means.back().runsGoing);
                const double w = canvas.TextWidth(count, kTickFont);
                // The "n=" label sits just right of the last point and one line above it. It is
                // pulled back inside the frame's right edge and kept between the frame's top and
                // bottom.
                canvas.Text(count, std::min(x + 2, frame->Area().Right() - w),
                            std::clamp(y - line, frame->Area().y, frame->Area().Bottom() - line), w,
                            kTickFont, Align::Left, colour);
            }
        }
    }
}

std::string RunsText(const Plot& plot) {
    std::int64_t fewest = 0, most = 0;
    for (const auto& [key, track] : plot.Combinations()) {
        // Zero marks "not set yet" for fewest. Tracks of 5, 5 and 4 runs give "4–5 runs", every
        // track at 1 run gives "1 run", and no combinations give "0 runs".
        fewest = fewest == 0 ? track.runs : std::min(fewest, track.runs);
        most = std::max(most, track.runs);
    }
    const std::string runs = fewest == most
                                 ? std::to_string(most)
                                 : std::to_string(fewest) + "\u2013" + std::to_string(most);
    return runs + (most == 1 ? " run" : " runs");
}

// How the runs drawn ended: "all 105 runs: …" where the runs are known to be all there
// are, else which runs were drawn, exactly ("runs 1–34, 36–105 drawn, 104 runs: …").
std::string TotalOutcomes(const Plot& plot, const PlotContext& context) {
    // A track with default settings serves only as an accumulator. Its run count and per-end
    // tallies are summed over all combinations so its OutcomeText covers every run drawn.
    CombinationTrack all(BatchSettings{});
    for (const auto& [key, track] : plot.Combinations()) {
        all.runs += track.runs;
        for (std::size_t e = 0; e < all.ends.size(); ++e) {
            all.ends[e] += track.ends[e];
        }
    }
    if (context.runsKnown) {
        return "all " + all.OutcomeText();
    }
    // When the runs drawn are not known to be all of them, the run numbers are listed before the
    // summed outcomes.
    return plot.Numbers().Text() + " drawn, " + all.OutcomeText();
}

}  // namespace

PageSize PanelCellSize() {
    // This gives the same box that DrawSweepPage hands each panel in the grid.
    return {kPanelWidth - 2 * kPanelPadding, kPanelHeight - kPanelPadding};
}

void DrawCombinationPanel(PlotCanvas& canvas, const Plot& plot, const PlotContext& context,
                          const CombinationTrack& track, Box cell) {
    // Scales are taken over the whole plot, so a panel drawn on its own matches the ones in the
    // grid.
    DrawPanel(canvas, plot, context, track, plot.Swept(), cell, Scales(plot));
}

// The height adds up the same blocks DrawSweepPage draws, in its order: heading, panel rows,
// survival chart, outcome shares, maps, and a bottom margin. The width is at least 900 and grows
// with the columns, so 4 columns need 2 × margin + 1200.
PageSize SweepPageSize(const Plot& plot) {
    double width = 900;
    double height = kHeadingHeight;
    if (plot.HasPanels()) {
        const std::int64_t columns = PanelColumns(plot);
        const auto count = static_cast<std::int64_t>(plot.Combinations().size());
        const std::int64_t rows = (count + columns - 1) / columns;
        width = std::max(width, 2 * kPageMargin + kPanelWidth * static_cast<double>(columns));
        height += kPanelHeight * static_cast<double>(rows) + SurvivalBlockSize(plot).height;
    }
    height += OutcomeSharesSize(plot).height;
    const PageSize maps = MapBlockSize(plot);
    width = std::max(width, maps.width);
    height += maps.height + kPageMargin;
    return {width, height};
}

void DrawSweepPage(PlotCanvas& canvas, const Plot& plot, const PlotContext& context) {
    const std::vector<Parameter> swept = plot.Swept();
    std::vector<Parameter> fixed;
    // The parameters that are not swept are gathered so the heading can state them once.
    for (const Parameter p : kParameters) {
        if (std::find(swept.begin(), swept.end(), p) == swept.end()) {
            fixed.push_back(p);
        }
    }
    const auto count = static_cast<std::int64_t>(plot.Combinations().size());
    std::string title = "Kelvane sweep: " + std::to_string(count) +
                        (count == 1 ? " combination \u00d7 " : " combinations \u00d7 ") +
                        RunsText(plot);
    if (context.baseSeed) {
        title += ", base seed " + std::to_string(*context.baseSeed);
    }
    // The non-swept parameters are described from the first combination's settings, since none of
    // them is swept.
    std::string setting = Describe(plot.Combinations().begin()->second.settings, fixed);
    setting += (setting.empty() ? "" : ", ") + std::to_string(plot.Horizon()) + " chronons";
    if (!context.stopRule.empty()) {
        setting += "; " + context.stopRule;
    }
    if (!context.note.empty()) {
        setting += "; " + context.note;
    }
    std::string panelsNote;
    if (!plot.HasPanels()) {
        panelsNote = "more than " + std::to_string(Plot::kPanelLimit) +
                     " combinations: maps only, no panels";
    }
    // DrawHeading returns the y below the heading, where the legend rows start.
    double y = DrawHeading(canvas, 14, title, {setting, TotalOutcomes(plot, context), panelsNote});
    if (plot.HasPanels()) {
        // The band's legend entry is shown only if at least one combination has a band with
        // intervals.
        const bool banded = std::any_of(
            plot.Combinations().begin(), plot.Combinations().end(), [](const auto& entry) {
                return entry.second.band && !entry.second.band->Intervals().empty();
            });
        // Two rows: what the lines are, then what the band and the thin lines cover; one row
        // would shrink past reading on a page of two columns.
        const double width = canvas.Width() - 2 * kPageMargin;
        const double below =
            DrawLegend(canvas, kPageMargin, y + 4, width,
                       {{LegendEntry::Mark::BoldLine, kFishColour, "fish"},
                        {LegendEntry::Mark::BoldLine, kSharkColour, "sharks"},
                        {LegendEntry::Mark::BoldLine, Colour::Hex(0x555555),
                         "bold: mean of the runs still going (dashed once some have ended; n: how "
                         "many at its end)"}},
                       {11, false});
        std::vector<LegendEntry> covers;
        if (banded) {
            covers.push_back({LegendEntry::Mark::Swatch, Colour::Hex(0x555555),
                              "band: 95 % interval of that mean, over the same runs, while two "
                              "or more go",
                              0.28});
        }
        covers.push_back({LegendEntry::Mark::ThinLine, Colour::Hex(0x555555),
                          "thin: single runs (up to " +
                              std::to_string(CombinationTrack::kShownReplicates) +
                              "), a dot where one ended",
                          0.6});
        DrawLegend(canvas, kPageMargin, below + 3, width, covers, {11, false});
        // Columns and scales come from the same functions SweepPageSize and DrawCombinationPanel
        // use, so layout and page size agree.
        const std::int64_t columns = PanelColumns(plot);
        const PanelScales scales = Scales(plot);
        std::int64_t index = 0;
        for (const auto& [key, track] : plot.Combinations()) {
            // The cell follows the index across the columns. With 4 columns, index 5 is in column
            // 1 and row 1, at x = margin + 300 + 8 and y = 128 + 226.
            const Box cell{
                kPageMargin + static_cast<double>(index % columns) * kPanelWidth + kPanelPadding,
                kHeadingHeight + static_cast<double>(index / columns) * kPanelHeight,
                kPanelWidth - 2 * kPanelPadding, kPanelHeight - kPanelPadding};
            DrawPanel(canvas, plot, context, track, swept, cell, scales);
            ++index;
        }
        // The survival block starts below the last row of panels, even when that row is only
        // partly filled.
        y = kHeadingHeight + kPanelHeight * static_cast<double>((index + columns - 1) / columns);
        DrawSurvivalBlock(canvas, plot, y);
        y += SurvivalBlockSize(plot).height;
    } else {
        // Without panels the survival block is skipped, and the outcome shares start right below
        // the heading.
        y = kHeadingHeight;
    }
    const PageSize shares = OutcomeSharesSize(plot);
    DrawOutcomeShares(canvas, plot,
                      {kPageMargin, y, canvas.Width() - 2 * kPageMargin, shares.height});
    y += shares.height;
    DrawMapBlock(canvas, plot, y);
}

}  // namespace kelvane
