#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <vector>

class QWidget;

namespace kelvane {

// Paces the repaints of the widgets that a run rewrites on every cycle (the status
// labels): during a run they are painted at most once per refresh of the screen, however
// many cycles run in between. Whenever the run pauses or the program waits for input (an
// open menu, an error box, the end of the run), they are painted at once: the screen then
// shows their latest text. Outside a run nothing is held back.
class ScreenFrames : public QObject {
    Q_OBJECT

public:
    explicit ScreenFrames(std::vector<QWidget*> paced, QObject* parent = nullptr);

    // A run loop starts or ends; runs may nest.
    void BeginRun();
    void EndRun();
    // After a cycle of a run: lets the paced widgets be painted by the coming event
    // processing when a refresh of the screen is due.
    void AfterCycle();
    // Paints whatever is waiting now (before the run loop sleeps).
    void PaintNow();

private:
    void Release();
    void Hold();

    std::vector<QWidget*> paced_;
    int runs_ = 0;
    bool held_ = false;
    qint64 frameInterval_ = 0;  // ns, of the screen the run started on
    QElapsedTimer sinceFrame_;
};

}  // namespace kelvane
