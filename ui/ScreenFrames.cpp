#include "ScreenFrames.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace kelvane {

namespace {

// The refresh interval of the screen the widgets are on, in nanoseconds (whole
// milliseconds would pace a 60 Hz screen at 62.5 Hz).
qint64 RefreshInterval(const QWidget* widget) {
    const QScreen* screen = widget->screen();
    const qreal hertz = screen != nullptr ? screen->refreshRate() : 60.0;
    return qRound64(1e9 / std::clamp<qreal>(hertz, 1.0, 1000.0));
}

}  // namespace

ScreenFrames::ScreenFrames(std::vector<QWidget*> paced, QObject* parent)
    : QObject(parent), paced_(std::move(paced)) {
    // The event loop is about to wait for input: whatever it waits for, the user looks at
    // a screen that must be up to date.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &ScreenFrames::Release);
    }
}

void ScreenFrames::BeginRun() {
    if (runs_++ == 0) {
        frameInterval_ = paced_.empty() ? 0 : RefreshInterval(paced_.front());
        sinceFrame_.start();
        Hold();
    }
}

void ScreenFrames::EndRun() {
    if (--runs_ == 0) {
        Release();
    }
}

void ScreenFrames::AfterCycle() {
    if (runs_ == 0) {
        return;
    }
    // A frame is due: whatever is held is painted by the coming event processing. Widgets
    // not held (released since, e.g. when the loop last waited) have asked for their own
    // repaint already.
    if (sinceFrame_.nsecsElapsed() >= frameInterval_) {
        Release();
        sinceFrame_.restart();
    } else if (!held_) {
        Hold();
    }
}

void ScreenFrames::PaintNow() {
    Release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// Re-enabling a widget's updates repaints it.
void ScreenFrames::Release() {
    if (!held_) {
        return;
    }
    held_ = false;
    for (QWidget* widget : paced_) {
        widget->setUpdatesEnabled(true);
    }
}

void ScreenFrames::Hold() {
    held_ = true;
    for (QWidget* widget : paced_) {
        widget->setUpdatesEnabled(false);
    }
}

}  // namespace kelvane
