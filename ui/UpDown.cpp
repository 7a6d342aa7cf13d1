/*
 * Builds the spinner from two auto-repeating arrow buttons stacked over its area and steps the
 * number of a bound edit. Clicks and the edit's up and down keys, caught by the filter Bind
 * installs, all go through Step, which reads, clamps and rewrites the edit.
 */
#include "UpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

#include "IntegerText.h"

namespace kelvane {

namespace {

QToolButton* ArrowButton(QWidget* parent, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);  // the spinner is not a stop of the tab order
    return button;
}

}  // namespace

UpDown::UpDown(QWidget* parent)
    : QWidget(parent),
      up_(ArrowButton(this, Qt::UpArrow)),
      down_(ArrowButton(this, Qt::DownArrow)) {
    setFocusPolicy(Qt::NoFocus);
    connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void UpDown::Bind(QLineEdit* edit) {
    // Rebinding removes the filter from the previous edit, whose keys then no longer step the
    // spinner.
    if (edit_ != nullptr) {
        edit_->removeEventFilter(this);
    }
    edit_ = edit;
    if (edit_ != nullptr) {
        edit_->installEventFilter(this);
    }
}

void UpDown::Step(int delta) {
    // Min above Max is an empty range: nothing is stepped, and std::clamp never gets a low bound
    // above its high one.
    if (edit_ == nullptr || min_ > max_) {
        return;
    }
    const QByteArray text = edit_->text().toUtf8();
    const auto typed =
        StrictInteger(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    // In 0 .. 100, a typed 150 starts from 100 and an up step stays there, so the edit becomes
    // "100".
    const int from = std::clamp(typed ? *typed : position_, min_, max_);
    position_ = std::clamp(from + delta, min_, max_);
    if (!typed || *typed != position_) {
        edit_->setText(QString::number(position_));
    }
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Step(key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::resizeEvent(QResizeEvent*) {
    // The up button takes the upper half, rounded down; with a height of 21 it gets 10 rows and
    // the down button 11.
    const int upper = height() / 2;
    up_->setGeometry(0, 0, width(), upper);
    down_->setGeometry(0, upper, width(), height() - upper);
}

}  // namespace kelvane
