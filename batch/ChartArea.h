#pragma once

#include <string>

#include "SvgDocument.h"

namespace kelvane {

// One axis: its ends and the distance of its ticks, both ends multiples of the step.
struct AxisRange {
    double min = 0;
    double max = 1;
    double step = 1;

    // The shortest range of whole-number steps of 1, 2 or 5 times a power of ten that holds
    // low .. high with about `ticks` ticks.
    static AxisRange Nice(double low, double high, int ticks);
};

// A rectangle of a document that shows data from the two ranges, with axes, ticks and
// labels. Its group carries the ranges as data-x-min, data-x-max, data-y-min, data-y-max.
class ChartArea {
public:
    ChartArea(double left, double top, double width, double height, AxisRange x, AxisRange y);

    double X(double value) const;
    double Y(double value) const;
    const AxisRange& XRange() const { return x_; }
    const AxisRange& YRange() const { return y_; }

    // Opens the chart's group (closed by the caller), draws the frame, the grid, the tick
    // labels and the axis titles. fontSize scales everything written.
    void Open(SvgDocument& svg, const std::string& id, const std::string& xTitle,
              const std::string& yTitle, double fontSize) const;

private:
    double left_;
    double top_;
    double width_;
    double height_;
    AxisRange x_;
    AxisRange y_;
};

}  // namespace kelvane
