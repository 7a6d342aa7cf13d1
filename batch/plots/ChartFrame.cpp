/*
 * Computes round axis scales, maps data values to page coordinates, and draws a chart's grid,
 * frame, tick labels and axis titles on a PlotCanvas. Fitted chooses the tick counts by starting
 * from the most the area could hold and lowering them until the measured labels fit. BottomMargin
 * and LeftMargin compute the room that Draw later fills, using the same kLabelGap, kTitleGap and
 * kTitleScale, so layout and drawing stay in step. Clip saves the cairo state and clips to the
 * data area until the guard is destroyed.
 */
#include "ChartFrame.h"

#include <algorithm>
#include <cmath>

namespace kelvane {

namespace {

const Colour kGridColour = Colour::Hex(0xE4E4E4);
const Colour kFrameColour = Colour::Hex(0x444444);
const Colour kLabelColour = Colour::Hex(0x333333);

// Space between the area and its tick labels, and between tick labels and a title, in
// lines of the tick font. Below the area it must exceed half a line: the lowest y label
// reaches that far down, the leftmost x label that far left.
constexpr double kLabelGap = 0.6;
constexpr double kTitleGap = 0.3;
constexpr double kTitleScale = 1.1;

// Width of the widest tick label of `scale` in `font`; Fitted uses it to keep neighbouring x
// labels from touching.
double Widest(const PlotCanvas& canvas, const AxisScale& scale, Font font) {
    double widest = 0;
    for (const double value : scale.Ticks()) {
        widest = std::max(widest, canvas.TextWidth(AxisScale::Label(value), font));
    }
    return widest;
}

}  // namespace

AxisScale AxisScale::Nice(double low, double high, int ticks) {
    // The negated test also catches NaN and an empty or inverted range, which become a range of
    // one unit, so `raw` below is never zero and its log10 stays finite.
    if (!(high > low)) {
        high = low + 1;
    }
    // Example: low 0, high 237, ticks 5 gives raw 47.4, magnitude 10 and fraction 4.74, so the
    // step is 5 × 10 = 50 and the scale runs from 0 to 250.
    const double raw = (high - low) / std::max(ticks, 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    double step = (fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10) * magnitude;
    // Steps are never below 1, so ticks stay whole numbers: 0 .. 3 with 10 ticks gives raw 0.3 and
    // a step of 0.5, which is raised to 1.
    step = std::max(step, 1.0);
    return AxisScale{std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

std::vector<double> AxisScale::Ticks() const {
    std::vector<double> ticks;
    // Rounding the count absorbs a quotient such as 3.9999 that floating point can produce for an
    // exact 4.
    const auto count = static_cast<int>(std::lround((max - min) / step));
    for (int i = 0; i <= count; ++i) {
        ticks.push_back(min + i * step);
    }
    return ticks;
}

std::string AxisScale::Label(double value) {
    const long long whole = std::llround(value);
    std::string digits = std::to_string(whole < 0 ? -whole : whole);
    // Groups are inserted from the right, so the earlier positions stay valid: 1234567 becomes
    // 1234 567 at index 4, then 1 234 567 at index 1.
    if (digits.size() > 4) {  // 1000 .. 9999 read well without grouping
        for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
            digits.insert(static_cast<std::size_t>(at), "\u2009");
        }
    }
    // The sign is taken off before grouping and put back as U+2212, the typographic minus sign,
    // rather than a hyphen.
    return (whole < 0 ? "\u2212" : "") + digits;
}

ChartFrame::ChartFrame(PlotCanvas& canvas, Box area, AxisScale x, AxisScale y)
    : canvas_(canvas), area_(area), x_(x), y_(y) {}

ChartFrame ChartFrame::Fitted(PlotCanvas& canvas, Box area, double xLow, double xHigh, double yLow,
                              double yHigh, Font tickFont) {
    const double line = canvas.LineHeight(tickFont);
    AxisScale x = AxisScale::Nice(xLow, xHigh, 1);
    // Starts at one tick per four lines of width and stops at the first count whose tick spacing
    // exceeds the widest label by a line. If none fits, the one-tick scale from the last pass is
    // kept.
    for (int ticks = std::max(1, static_cast<int>(area.width / (line * 4))); ticks >= 1; --ticks) {
        x = AxisScale::Nice(xLow, xHigh, ticks);
        const double spacing = area.width * x.step / (x.max - x.min);
        if (spacing >= Widest(canvas, x, tickFont) + line) {
            break;
        }
    }
    AxisScale y = AxisScale::Nice(yLow, yHigh, 1);
    // The y axis starts at one tick per 2.2 lines of height and needs at least 1.4 lines between
    // ticks, so labels one line tall never overlap.
    for (int ticks = std::max(1, static_cast<int>(area.height / (line * 2.2))); ticks >= 1;
         --ticks) {
        y = AxisScale::Nice(yLow, yHigh, ticks);
        if (area.height * y.step / (y.max - y.min) >= line * 1.4) {
            break;
        }
    }
    return ChartFrame(canvas, area, x, y);
}

double ChartFrame::X(double value) const {
    return area_.x + (value - x_.min) / (x_.max - x_.min) * area_.width;
}

double ChartFrame::Y(double value) const {
    // Page y grows downwards, so the minimum maps to the area's bottom edge and the maximum to its
    // top.
    return area_.Bottom() - (value - y_.min) / (y_.max - y_.min) * area_.height;
}

double ChartFrame::BottomMargin(const PlotCanvas& canvas, Font tickFont, bool withTitle) {
    const double line = canvas.LineHeight(tickFont);
    const double title = canvas.LineHeight({tickFont.size * kTitleScale, false});
    // One line of tick labels plus the gap above it, then the title gap and a title line at
    // kTitleScale times the tick size, the same stack Draw uses.
    return line * (1 + kLabelGap) + (withTitle ? line * kTitleGap + title : 0);
}

double ChartFrame::LeftMargin(const PlotCanvas& canvas, Font tickFont, double widestValue,
                              bool withTitle) {
    const double line = canvas.LineHeight(tickFont);
    const double title = canvas.LineHeight({tickFont.size * kTitleScale, false});
    // The caller passes the value whose label is the widest expected, because the scale is not
    // known yet when the margin is computed.
    return canvas.TextWidth(AxisScale::Label(widestValue), tickFont) + line * kLabelGap +
           (withTitle ? line * kTitleGap + title : 0);
}

void ChartFrame::Draw(Font tickFont, const std::string& xTitle, const std::string& yTitle,
                      bool xTickLabels) const {
    const double line = canvas_.LineHeight(tickFont);
    double widestY = 0;
    for (const double value : y_.Ticks()) {
        // Grid lines come first, so the frame and labels are drawn over them; the widest y label
        // is measured here to place the y title.
        canvas_.Line(area_.x, Y(value), area_.Right(), Y(value), kGridColour, 0.6);
        widestY = std::max(widestY, canvas_.TextWidth(AxisScale::Label(value), tickFont));
    }
    for (const double value : x_.Ticks()) {
        canvas_.Line(X(value), area_.y, X(value), area_.Bottom(), kGridColour, 0.6);
    }
    canvas_.StrokeRect(area_, kFrameColour, 0.8);
    for (const double value : xTickLabels ? x_.Ticks() : std::vector<double>{}) {
        const std::string label = AxisScale::Label(value);
        const double width = canvas_.TextWidth(label, tickFont);
        // Each label's box is its width plus one point on each side, centred on the tick, with its
        // top kLabelGap lines below the area.
        canvas_.Text(label, X(value) - width / 2 - 1, area_.Bottom() + line * kLabelGap, width + 2,
                     tickFont, Align::Centre, kLabelColour);
    }
    const double labelRight = area_.x - line * kLabelGap;
    for (const double value : y_.Ticks()) {
        const std::string label = AxisScale::Label(value);
        const double width = canvas_.TextWidth(label, tickFont);
        // Labels end kLabelGap lines left of the area and are raised half a line so that their
        // middle sits on the tick.
        canvas_.Text(label, labelRight - width - 1, Y(value) - line / 2, width + 1, tickFont,
                     Align::Right, kLabelColour);
    }
    const Font titleFont{tickFont.size * kTitleScale, false};
    const double titleLine = canvas_.LineHeight(titleFont);
    if (!xTitle.empty()) {
        canvas_.Text(xTitle, area_.x, area_.Bottom() + line * (1 + kLabelGap + kTitleGap),
                     area_.width, titleFont, Align::Centre, kLabelColour);
    }
    if (!yTitle.empty()) {
        // The rotated title's centre is placed left of the widest label actually drawn, one title
        // gap away, matching the stack LeftMargin allows for.
        const double centreX = labelRight - widestY - line * kTitleGap - titleLine / 2;
        canvas_.UpwardText(yTitle, centreX, area_.y + area_.height / 2, area_.height, titleFont,
                           kLabelColour);
    }
}

// The save here pairs with the restore in the destructor, so the clip and any state set while the
// guard lives end with it.
ChartFrame::Clip::Clip(const ChartFrame& frame) : cairo_(frame.canvas_.Context()) {
    cairo_save(cairo_);
    cairo_rectangle(cairo_, frame.area_.x, frame.area_.y, frame.area_.width, frame.area_.height);
    cairo_clip(cairo_);
}

ChartFrame::Clip::~Clip() {
    cairo_restore(cairo_);
}

}  // namespace kelvane
