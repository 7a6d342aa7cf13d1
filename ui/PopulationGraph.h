#pragma once

#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <cstdint>

#include "PopulationSeries.h"

namespace kelvane {

// The population graph, a window of its own beside the main window: fish and sharks
// against chronon (each on its own scale from zero, so that the sharks' swings show) and
// the phase plot of sharks against fish, for the run in the series. It draws with QPainter
// from the series alone, so whatever exposes it, it paints the latest state; it repaints
// on its own only when asked to (Refresh), which a run does at most once per refresh of
// the screen.
class PopulationGraph : public QWidget {
    Q_OBJECT

public:
    explicit PopulationGraph(const PopulationSeries& series, QWidget* parent = nullptr);

    // Repaints when the series changed since the graph last asked for a repaint.
    void Refresh();

    // One chart: its plotting rectangle and the ranges it maps onto it.
    struct Chart {
        QRectF area;
        double xLow = 0, xHigh = 1, yLow = 0, yHigh = 1;
        QPointF At(double x, double y) const;
    };

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PopulationSeries& series_;
    std::uint64_t requested_ = 0;

    // What the axes were drawn for: they are drawn again only when it changes.
    struct AxesKey {
        QSize size;
        double first = 0, xHigh = 0, fishTop = 0, sharkTop = 0;
        friend bool operator==(const AxesKey&, const AxesKey&) = default;
    };
    QPixmap axes_;
    AxesKey axesKey_;
    Chart fish_, sharks_, phase_;
};

}  // namespace kelvane
