#pragma once

#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "PopulationSeries.h"

class QComboBox;
class QLabel;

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
//
// It serves the main window: F2 and Space pressed in it ask the main window to run or stop
// and to step (RunPressed, StepPressed), as they would there; Esc closes the graph alone.
// A bar below the charts shows the seed of the population with a button that copies the
// command replaying it, buttons that save the field (SaveFieldPressed), the charts and the
// counts of the run (SaveCountsPressed), and the choice of the chronons shown: the whole
// run, or the latest ones (from the series' exact log), so that a long run's cycles stay
// visible. The phase plot always shows its latest chronons darker than the rest.
class PopulationGraph : public QWidget {
    Q_OBJECT

public:
    explicit PopulationGraph(const PopulationSeries& series, QWidget* parent = nullptr);

    // Its size when the screen has room for it.
    static constexpr QSize FullSize{640, 550};

    // The least time between two repaints the graph asks for on its own.
    static constexpr int RepaintInterval = 125;  // ms

    // The chronons of the latest stretch the phase plot shows darker.
    static constexpr std::int32_t RecentChronons = 1000;

    // Shows the seed of the current population and what "Copy command" copies; without a
    // seed (an emptied field) there is nothing to copy.
    void ShowReplay(std::optional<std::uint32_t> seed, const QString& command);
    // Shows the whole run (0) or its latest `chronons` chronons.
    void ShowLatest(std::int32_t chronons);
    // The charts without the bar below them, as PNG or (by the suffix .svg, when built
    // with Qt SVG) SVG. False with `error` set when the file cannot be written.
    bool SaveCharts(const QString& path, QString& error);

    // Repaints when the series changed since the graph last asked for a repaint: at once
    // when the last repaint is at least RepaintInterval ago, else when that interval is up.
    void Refresh();

    // One chart: its plotting rectangle and the ranges it maps onto it.
    struct Chart {
        QRectF area;
        double xLow = 0, xHigh = 1, yLow = 0, yHigh = 1;
        QPointF At(double x, double y) const;
    };

signals:
    void RunPressed();
    void StepPressed();
    void SaveFieldPressed();
    void SaveCountsPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RequestRepaint();
    // Draws the charts into a rectangle of the given size at the painter's origin.
    void PaintCharts(QPainter& painter, QSize size, bool cachedAxes);
    void SaveChartsAs();

    QWidget* bar_ = nullptr;
    QLabel* seed_ = nullptr;
    QWidget* copy_ = nullptr;
    QComboBox* shown_ = nullptr;
    QString replayCommand_;
    std::int32_t latest_ = 0;  // chronons shown; 0 for the whole run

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
