#pragma once

#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "PopulationSeries.h"

namespace kelvane {

// The population graph, a window of its own beside the main window: fish and sharks
// against chronon (each on its own scale from zero, so that the sharks' swings show) and
// the phase plot of sharks against fish, for the run in the series. It draws with QPainter
// from the series alone, so whatever exposes it, it paints the latest state; it repaints
// on its own only when asked to (Refresh), which a run does at most once per refresh of
// the screen. Of those requests it follows a few per second (RepaintInterval): a person
// reads a curve no faster, and a repaint at every refresh costs a fast run a good part of
// its speed. The last request is always followed within that interval, so the graph ends
// up showing the latest state whatever asked last.
class PopulationGraph : public QWidget {
    Q_OBJECT

public:
    explicit PopulationGraph(const PopulationSeries& series, QWidget* parent = nullptr);

    // The least time between two repaints the graph asks for on its own.
    static constexpr int RepaintInterval = 125;  // ms

    // Repaints when the series changed since the graph last asked for a repaint: at once
    // when the last repaint is at least RepaintInterval ago, else when that interval is up.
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
    void RequestRepaint();

    const PopulationSeries& series_;
    std::uint64_t requested_ = 0;
    QTimer pace_;           // runs for RepaintInterval after each repaint the graph asks for
    bool waiting_ = false;  // a change came while the pace timer ran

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
