#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QWidget;

namespace kelvane {

// Paces what a run rewrites on every cycle and shows apart from the field (the count
// labels, the population graph): during a run it is handed to the screen at most once per
// refresh of the screen, however many cycles run in between. Whenever the run pauses or
// the program waits for input (an open menu, an error box, the end of the run), it is
// handed over at once: the screen then shows the latest values. Outside a run every new
// value is handed over at once.
//
// Handing over (`publish`) only changes what the widgets show; nothing is ever switched
// off, so a widget the window system exposes paints what it was handed last. At a refresh
// during a run the widgets are told so (`latest` false): they may then show the values of
// an earlier cycle that belong together (the picture drawn last and its counts) rather
// than the latest values of each.
class ScreenFrames : public QObject {
    Q_OBJECT

public:
    // `screenOf` gives the screen whose refresh paces the run; `publish(latest)` hands the
    // values to the widgets: the latest ones when `latest`, else those of a refresh during
    // a run.
    ScreenFrames(const QWidget* screenOf, std::function<void(bool latest)> publish,
                 QObject* parent = nullptr);

    // A run loop starts or ends; runs may nest.
    void BeginRun();
    void EndRun();
    // New values were written: handed over at once outside a run, at the next frame in one.
    void Written();
    // After a cycle of a run: hands over when a refresh of the screen is due.
    void AfterCycle();
    // Hands over now and paints what waits (before the run loop sleeps).
    void PaintNow();

private:
    const QWidget* screenOf_;
    std::function<void(bool)> publish_;
    int runs_ = 0;
    qint64 frameInterval_ = 0;  // ns, of the screen the run started on
    QElapsedTimer sinceFrame_;
};

}  // namespace kelvane
