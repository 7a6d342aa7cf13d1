/*
 * Gives a request a design from a design file, a sample or a sensitivity study, and draws a
 * study's indices as a bar chart. WithDesign copies the request and fills in its design. It uses
 * StudyOf to build the study from the sensitivity choice and the sweep's base seed, so the same
 * seed rebuilds the same design. DrawIndices stands apart from the other two: it groups an
 * explore::StudyIndices into one panel per outcome and writes the chart through a PlotCanvas to
 * `out`.
 */
#include "SweepDesign.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <ostream>

#include "BatchError.h"
#include "Design.h"
#include "PlotCanvas.h"
#include "PlotFormat.h"
#include "StatsTable.h"
#include "SweepPlan.h"

namespace kelvane {

explore::Study StudyOf(const BatchRequest& request, std::uint32_t seed) {
    return {request.sensitivity.method, static_cast<std::size_t>(request.sensitivity.count), seed};
}

BatchRequest WithDesign(const BatchRequest& request, std::uint32_t seed) {
    BatchRequest designed = request;
    // A design file takes precedence: when --design is given, --sample and --sensitivity are not
    // consulted at all.
    if (!request.designPath.empty()) {
        std::ifstream in(request.designPath);
        if (!in) {
            throw Refusal("--design: cannot read '" + request.designPath + "'");
        }
        designed.design = explore::ReadDesign(in, request.designPath, request, 1000000);
        // Run numbers are written as 32-bit integers.
        if (SweepPlan(designed, seed).RunCount() > std::numeric_limits<std::int32_t>::max()) {
            throw Refusal("--design: '" + request.designPath + "' makes more than " +
                          std::to_string(std::numeric_limits<std::int32_t>::max()) + " runs");
        }
        return designed;
    }
    // With none of the three asked for, the copy goes back as it came, keeping any design the
    // request already held.
    if (request.sample.method.empty() && request.sensitivity.method.empty()) {
        return designed;
    }
    const std::vector<Parameter> varied = explore::VariedParameters(request);
    // The message names the option that was given; when both are given it names --sample, matching
    // the precedence below.
    if (varied.empty()) {
        throw Refusal(std::string(request.sample.method.empty() ? "--sensitivity" : "--sample") +
                      " needs a range or a list of values of at least one parameter, e.g. "
                      "--fish-breed 2:30");
    }
    // When both are asked for, a sample wins over a sensitivity study.
    designed.design =
        request.sample.method.empty()
            ? explore::StudyDesign(request, StudyOf(request, seed))
            : explore::SampleDesign(request, request.sample.method,
                                    static_cast<std::size_t>(request.sample.count), seed);
    return designed;
}

void DrawIndices(std::ostream& out, const std::string& plotPath,
                 const explore::StudyIndices& indices) {
    using explore::StudyIndices;
    // The outcomes with indices, each with its rows.
    std::vector<std::vector<const StudyIndices::Row*>> panels;
    // Rows are grouped by runs of equal outcome, so rows of one outcome split by another's become
    // two panels. A row whose first value is NaN is left out, and an outcome with only such rows
    // makes no panel.
    for (const StudyIndices::Row& row : indices.rows) {
        if (std::isnan(row.values.front())) {
            continue;
        }
        if (panels.empty() || panels.back().front()->outcome != row.outcome) {
            panels.emplace_back();
        }
        panels.back().push_back(&row);
    }
    constexpr double kPanelWidth = 300, kPanelHeight = 210, kMargin = 16;
    // Up to three panels a row: 5 panels give across 3 and down 2, so width 16 + 3 * 316 = 964 and
    // height 70 + 2 * 226 = 522. With no panels, across is 1 and down 0, and the max keeps one
    // panel's height, 296, for the message.
    const std::size_t across = std::min<std::size_t>(3, std::max<std::size_t>(panels.size(), 1));
    const std::size_t down = (panels.size() + across - 1) / across;
    const double width = kMargin + static_cast<double>(across) * (kPanelWidth + kMargin);
    const double height =
        70 + static_cast<double>(std::max<std::size_t>(down, 1)) * (kPanelHeight + kMargin);
    // The format follows the plot path's extension and falls back to PNG when PlotFormatOf finds
    // none.
    PlotCanvas canvas(width, height, PlotFormatOf(plotPath).value_or(PlotFormat::Png), out);
    const Colour first = Colour::Hex(0x2f6db5);
    const Colour total = Colour::Hex(0xd9822b);
    const Colour grey = Colour::Hex(0x888888);
    canvas.Text(indices.sobol ? "Sobol indices: first-order S1 (blue) and total ST (orange), 95 % "
                                "bootstrap intervals"
                              : "Elementary effects: mu* (blue) and sigma (orange)",
                kMargin, 12, width - 2 * kMargin, Font{14, true});
    if (panels.empty()) {
        canvas.Text("no outcome varies: no indices", kMargin, 40, width - 2 * kMargin, Font{12});
    }
    for (std::size_t k = 0; k < panels.size(); ++k) {
        const double left = kMargin + static_cast<double>(k % across) * (kPanelWidth + kMargin);
        const double top = 50 + static_cast<double>(k / across) * (kPanelHeight + kMargin);
        const auto& rows = panels[k];
        canvas.Text(rows.front()->outcome, left, top, kPanelWidth, Font{12, true});
        // Bars from 0; a Sobol index on 0..1 (an estimate may stray past either end), an effect
        // up to the largest.
        double high = indices.sobol ? 1.0 : 0.0;
        double low = 0;
        for (const StudyIndices::Row* row : rows) {
            for (const double v : row->values) {
                if (!std::isnan(v)) {
                    high = std::max(high, v);
                    low = std::min(low, v);
                }
            }
        }
        // All-zero Morris effects leave high and low at 0; widening high to 1 keeps y from
        // dividing by zero.
        if (high <= low) {
            high = low + 1;
        }
        const double plotTop = top + 22, plotBottom = top + kPanelHeight - 34;
        // Maps low to plotBottom and high to plotTop linearly; with low 0 and high 1, a value of
        // 0.5 lands halfway between.
        auto y = [&](double v) {
            return plotBottom - (v - low) / (high - low) * (plotBottom - plotTop);
        };
        canvas.Line(left, y(0), left + kPanelWidth, y(0), grey, 1);
        canvas.Text(stats::NumberText(std::round(high * 100) / 100), left, plotTop - 6, 40, Font{9},
                    Align::Left, grey);
        // Each parameter gets an equal slot; its two bars start at 20% and 50% of the slot, each
        // 28% wide.
        const double slot = kPanelWidth / static_cast<double>(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& v = rows[i]->values;
            const double x = left + slot * static_cast<double>(i);
            // Sobol: S1 at 0, its interval at 1, 2; ST at 3, 4, 5. Morris: mu*, sigma at 1, 2.
            const std::array<std::size_t, 2> bars =
                indices.sobol ? std::array<std::size_t, 2>{0, 3} : std::array<std::size_t, 2>{1, 2};
            for (std::size_t b = 0; b < 2; ++b) {
                const double value = v[bars[b]];
                const double barLeft = x + slot * (0.2 + 0.3 * static_cast<double>(b));
                const double barWidth = slot * 0.28;
                const Colour colour = b == 0 ? first : total;
                if (!std::isnan(value)) {
                    // The rectangle spans from the zero line to the value, so a negative estimate
                    // hangs below the line.
                    canvas.FillRect(
                        {barLeft, std::min(y(value), y(0)), barWidth, std::fabs(y(value) - y(0))},
                        colour);
                }
                // The whisker runs between the two bounds stored right after the index and is
                // skipped when the lower bound is NaN.
                if (indices.sobol && !std::isnan(v[bars[b] + 1])) {
                    const double centre = barLeft + barWidth / 2;
                    canvas.Line(centre, y(v[bars[b] + 1]), centre, y(v[bars[b] + 2]), Colour{},
                                1.2);
                }
            }
            canvas.Text(rows[i]->parameter, x, plotBottom + 6, slot, Font{10});
        }
    }
    if (!canvas.Finish()) {
        throw WriteFailure("--plot: cannot draw the indices into '" + plotPath + "'");
    }
}

}  // namespace kelvane
