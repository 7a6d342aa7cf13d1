#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace kelvane {

// An up-down spinner bound to a line edit: its two arrow buttons and the up and down keys
// of the edit step the number by one within Min .. Max, without wrapping, and every step
// writes the new number into the edit, whose change handler then runs as for typed text.
// The range binds only the spinner: a number typed outside it stays in the edit.
class UpDown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)

public:
    explicit UpDown(QWidget* parent = nullptr);

    // Binds the edit; the edit's up and down keys step the spinner from then on.
    void Bind(QLineEdit* edit);
    // Steps from the number in the edit (or the last position when the edit holds none),
    // brought into the range first. Writes the edit only when its number changes.
    void Step(int delta);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    void SetMin(int value) { min_ = value; }
    void SetMax(int value) { max_ = value; }
    // Sets the position without writing the edit (the starting position of the layout).
    void SetPosition(int value) { position_ = value; }

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* edit_ = nullptr;
    QToolButton* up_;
    QToolButton* down_;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};

}  // namespace kelvane
