#pragma once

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PopulationSeries& series_;
    std::uint64_t requested_ = 0;
};

}  // namespace kelvane
