#pragma once

#include <QObject>
#include <QPointer>

class QMenuBar;
class QWidget;

namespace kelvane {

// Gives the keyboard focus back to the control of the window that had it when a menu of
// the window closes, whether by Esc, by a click elsewhere or by choosing an item. Left to
// itself, the toolkit leaves the focus after Esc with the menu bar (which takes neither
// Tab nor typing, and whose next Esc is the window's "Close") and then with no control at
// all. The keys Space, F2 and Esc keep their precedence (ShortcutPrecedence): this only
// decides where the focus is.
//
// The control becomes the window's focus control even while the window is not active (the
// click that closed the menu may have gone to another program): the window never takes
// the activation itself, and the control has the focus whenever the window has it again.
class MenuFocus : public QObject {
    Q_OBJECT

public:
    MenuFocus(QWidget* window, QMenuBar* bar, QObject* parent = nullptr);

private:
    void Remember(QWidget* now);
    void GiveBack();

    QWidget* window_;
    QMenuBar* bar_;
    QPointer<QWidget> control_;  // the control of the window that had the focus last
};

}  // namespace kelvane
