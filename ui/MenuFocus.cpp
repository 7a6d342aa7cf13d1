#include "MenuFocus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace kelvane {

MenuFocus::MenuFocus(QWidget* window, QMenuBar* bar, QObject* parent)
    : QObject(parent), window_(window), bar_(bar), control_(window->focusWidget()) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { Remember(now); });
    for (QAction* item : bar->actions()) {
        if (QMenu* menu = item->menu()) {
            // Once the menu has closed and the toolkit has settled where the focus goes:
            // after Esc it hands the focus to the menu bar only as the menu hides.
            connect(menu, &QMenu::aboutToHide, this,
                    [this] { QTimer::singleShot(0, this, &MenuFocus::GiveBack); });
        }
    }
}

void MenuFocus::Remember(QWidget* now) {
    if (now != nullptr && now != bar_ && now->window() == window_) {
        control_ = now;
    }
}

void MenuFocus::GiveBack() {
    // Another menu of the bar opened meanwhile (the user moved along the bar): it gives
    // the focus back when it closes in turn.
    if (qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr || control_ == nullptr ||
        !window_->isVisible()) {
        return;
    }
    // Taking the focus from the menu bar also ends its keyboard mode.
    if (window_->focusWidget() != control_ || QApplication::focusWidget() == bar_) {
        control_->setFocus(Qt::PopupFocusReason);
    }
}

}  // namespace kelvane
