/*
 * Withholds Space, F2 and Esc pressed without modifiers from any focused widget of the one window,
 * leaving the ShortcutOverride event unaccepted so that the window's shortcut handles the key.
 */
#include "ShortcutPrecedence.h"

#include <QKeyEvent>
#include <QWidget>

namespace kelvane {

ShortcutPrecedence::ShortcutPrecedence(QWidget* window, QObject* parent)
    : QObject(parent), window_(window) {}

bool ShortcutPrecedence::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride) {
        return false;
    }
    const auto* target = qobject_cast<QWidget*>(watched);
    // Widgets of other windows, such as a message box, keep these keys.
    if (target == nullptr || target->window() != window_) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool menuKey =
        key->key() == Qt::Key_Space || key->key() == Qt::Key_F2 || key->key() == Qt::Key_Escape;
    if (menuKey && key->modifiers() == Qt::NoModifier) {
        // Not accepted, and kept from the control: the shortcut is tried next.
        event->ignore();
        return true;
    }
    return false;
}

}  // namespace kelvane
