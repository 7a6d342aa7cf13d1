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
    const QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
    const qreal hertz = screen != nullptr ? screen->refreshRate() : 60.0;
    return qRound64(1e9 / std::clamp<qreal>(hertz, 1.0, 1000.0));
}

}  // namespace

ScreenFrames::ScreenFrames(const QWidget* screenOf, std::function<void(bool)> publish,
                           QObject* parent)
    : QObject(parent), screenOf_(screenOf), publish_(std::move(publish)) {
    // The event loop is about to wait for input: whatever it waits for, the user looks at
    // a screen that must be up to date.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { publish_(true); });
    }
}

void ScreenFrames::BeginRun() {
    if (runs_++ == 0) {
        frameInterval_ = RefreshInterval(screenOf_);
        sinceFrame_.start();
    }
}

void ScreenFrames::EndRun() {
    if (--runs_ == 0) {
        publish_(true);
    }
}

void ScreenFrames::Written() {
    if (runs_ == 0) {
        publish_(true);
    }
}

void ScreenFrames::AfterCycle() {
    if (runs_ > 0 && sinceFrame_.nsecsElapsed() >= frameInterval_) {
        publish_(false);
        sinceFrame_.restart();
    }
}

void ScreenFrames::PaintNow() {
    publish_(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

}  // namespace kelvane
