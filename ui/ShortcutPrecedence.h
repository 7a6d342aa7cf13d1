#pragma once

#include <QObject>

class QWidget;

namespace kelvane {

// Lets the window's menu shortcuts Space, F2 and Esc (without modifiers) act wherever the
// focus is in the window: a focused edit would otherwise type the space and a focused
// button would press itself. Installed on the application; it looks only at controls
// inside the one window, so a message box keeps its keys.
class ShortcutPrecedence : public QObject {
    Q_OBJECT

public:
    ShortcutPrecedence(QWidget* window, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
};

}  // namespace kelvane
