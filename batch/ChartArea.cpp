/*
 * Lays out chart axes and draws chart frames into an SVG document. AxisRange::Nice rounds a data
 * span out to a tick step of 1, 2 or 5 times a power of ten, never below 1. ChartArea maps data
 * values linearly onto a pixel rectangle whose y axis grows downward. Open draws the grid, tick
 * labels, frame and titles inside a group it leaves open for the caller's series.
 */
#include "ChartArea.h"

#include <algorithm>
#include <cmath>

namespace kelvane {

AxisRange AxisRange::Nice(double low, double high, int ticks) {
    // Equal, reversed or NaN ends become a span of one: Nice(5, 5, 6) works on 5..6.
    if (!(high > low)) {
        high = low + 1;
    }
    // Example: Nice(0, 1000, 6) gives raw 166.7, magnitude 100, fraction 1.67, step 200, range
    // 0..1000. With ticks below 1, a single tick is used so the division stays positive.
    const double raw = (high - low) / std::max(ticks, 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    double step = (fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10) * magnitude;
    // Nice(0, 3, 6) would pick a step of 0.5; this raises it to 1, giving 0..3.
    step = std::max(step, 1.0);  // the charts count animals and chronons
    return AxisRange{std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

ChartArea::ChartArea(double left, double top, double width, double height, AxisRange x, AxisRange y)
    : left_(left), top_(top), width_(width), height_(height), x_(x), y_(y) {}

// x_.min maps to left_ and x_.max to left_ + width_.
double ChartArea::X(double value) const {
    return left_ + (value - x_.min) / (x_.max - x_.min) * width_;
}

// Inverted because SVG y grows downward: y_.min lands on the frame's bottom edge and y_.max on
// top_.
double ChartArea::Y(double value) const {
    return top_ + height_ - (value - y_.min) / (y_.max - y_.min) * height_;
}

void ChartArea::Open(SvgDocument& svg, const std::string& id, const std::string& xTitle,
                     const std::string& yTitle, double fontSize) const {
    // The ranges are written as data attributes on the group. The group stays open so the caller
    // can add series and close it.
    svg.OpenGroup({{"id", id},
                   {"data-x-min", SvgDocument::Number(x_.min)},
                   {"data-x-max", SvgDocument::Number(x_.max)},
                   {"data-y-min", SvgDocument::Number(y_.min)},
                   {"data-y-max", SvgDocument::Number(y_.max)}});
    const SvgDocument::Attributes grid = {{"stroke", "#e4e4e4"}, {"stroke-width", "1"}};
    const SvgDocument::Attributes label = {{"font-size", SvgDocument::Number(fontSize)},
                                           {"fill", "#333"}};
    // Ticks are placed by their index, not by accumulating the step, so no rounding drift.
    const auto xTicks = static_cast<int>(std::lround((x_.max - x_.min) / x_.step));
    // Both ends are drawn, so 0..1000 with step 200 gives five intervals and six ticks.
    for (int i = 0; i <= xTicks; ++i) {
        const double value = x_.min + i * x_.step;
        svg.Line(X(value), top_, X(value), top_ + height_, grid);
        SvgDocument::Attributes a = label;
        a.emplace_back("text-anchor", "middle");
        svg.Text(X(value), top_ + height_ + fontSize * 1.3, SvgDocument::Number(value), a);
    }
    const auto yTicks = static_cast<int>(std::lround((y_.max - y_.min) / y_.step));
    for (int i = 0; i <= yTicks; ++i) {
        const double value = y_.min + i * y_.step;
        svg.Line(left_, Y(value), left_ + width_, Y(value), grid);
        SvgDocument::Attributes a = label;
        a.emplace_back("text-anchor", "end");
        // Right-aligned just left of the frame and nudged down about a third of a font size to sit
        // centred on its grid line.
        svg.Text(left_ - fontSize * 0.4, Y(value) + fontSize * 0.35, SvgDocument::Number(value), a);
    }
    // Drawn after the grid lines so the frame lies on top of them.
    svg.Rect(left_, top_, width_, height_,
             {{"class", "frame"}, {"fill", "none"}, {"stroke", "#444"}, {"stroke-width", "1"}});
    if (!xTitle.empty()) {
        SvgDocument::Attributes a = label;
        a.emplace_back("text-anchor", "middle");
        svg.Text(left_ + width_ / 2, top_ + height_ + fontSize * 2.7, xTitle, a);
    }
    if (!yTitle.empty()) {
        // Four font sizes left of the frame, clear of the right-aligned tick labels.
        const double x = left_ - fontSize * 4;
        const double y = top_ + height_ / 2;
        SvgDocument::Attributes a = label;
        a.emplace_back("text-anchor", "middle");
        a.emplace_back("transform", "translate(" + SvgDocument::Number(x) + ' ' +
                                        SvgDocument::Number(y) + ") rotate(-90)");
        // Drawn at the origin with translate then rotate, so the text turns about its own centre
        // point rather than about the document origin.
        svg.Text(0, 0, yTitle, a);
    }
}

}  // namespace kelvane
