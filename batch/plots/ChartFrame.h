#pragma once

#include <string>
#include <vector>

#include "PlotCanvas.h"

namespace kelvane {

// One axis: its ends and the distance of its ticks, the ends multiples of the step.
struct AxisScale {
    double min = 0;
    double max = 1;
    double step = 1;

    // The shortest range of steps of 1, 2 or 5 times a power of ten (whole numbers: the
    // charts count animals and chronons) that holds low .. high with at most `ticks` steps.
    static AxisScale Nice(double low, double high, int ticks);

    // The tick values, placed by index so that no rounding accumulates.
    std::vector<double> Ticks() const;
    // A tick's label: plain digits, no exponent, thousands grouped with a thin space.
    static std::string Label(double value);
};

// A rectangle of the page that shows data on two scales, with its frame, grid, tick labels
// and axis titles. The labels are measured: the number of ticks shrinks until they fit,
// and they are drawn in the margins given to the frame, never inside the data.
class ChartFrame {
public:
    // The data area; the caller leaves room around it (see the margins below).
    ChartFrame(PlotCanvas& canvas, Box area, AxisScale x, AxisScale y);

    // A frame whose scales are chosen from the data ranges, with as many round ticks as
    // the area and the label font allow.
    static ChartFrame Fitted(PlotCanvas& canvas, Box area, double xLow, double xHigh, double yLow,
                             double yHigh, Font tickFont);

    double X(double value) const;
    double Y(double value) const;
    const Box& Area() const { return area_; }
    const AxisScale& XScale() const { return x_; }
    const AxisScale& YScale() const { return y_; }

    // Grid, frame and tick labels (below and left of the area), and the axis titles
    // below the tick labels and left of them. Empty titles are left out; without
    // xTickLabels the x ticks are grid lines only (a chart stacked above another).
    void Draw(Font tickFont, const std::string& xTitle, const std::string& yTitle,
              bool xTickLabels = true) const;

    // Room the labels take: below the area (tick labels, then a title line) and left of it.
    static double BottomMargin(const PlotCanvas& canvas, Font tickFont, bool withTitle);
    static double LeftMargin(const PlotCanvas& canvas, Font tickFont, double widestValue,
                             bool withTitle);

    // Clips drawing to the data area until the returned guard ends.
    class Clip {
    public:
        explicit Clip(const ChartFrame& frame);
        ~Clip();
        Clip(const Clip&) = delete;
        Clip& operator=(const Clip&) = delete;

    private:
        cairo_t* cairo_;
    };

private:
    PlotCanvas& canvas_;
    Box area_;
    AxisScale x_;
    AxisScale y_;
};

}  // namespace kelvane
