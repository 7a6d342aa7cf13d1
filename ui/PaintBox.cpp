#include "PaintBox.h"

#include <QPainter>
#include <cstring>

namespace kelvane {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::NoFocus);
}

// A picture of the same size and format is copied into the buffer already held: a run
// hands over one picture per drawn chronon and should not allocate for each.
void PaintBox::ShowPicture(const QImage& picture) {
    if (picture_.size() == picture.size() && picture_.format() == picture.format() &&
        picture_.bytesPerLine() == picture.bytesPerLine()) {
        std::memcpy(picture_.bits(), picture.constBits(),
                    static_cast<std::size_t>(picture.sizeInBytes()));
    } else {
        picture_ = picture.copy();
    }
    CoverWhenOpaque();
    update();
}

void PaintBox::ForgetPicture() {
    picture_ = QImage();
    CoverWhenOpaque();
    update();
}

void PaintBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    CoverWhenOpaque();
}

// A picture without transparency that covers the whole box hides the parent's background:
// painting that background first under every picture would be wasted.
void PaintBox::CoverWhenOpaque() {
    const bool covers = !picture_.isNull() && !picture_.hasAlphaChannel() &&
                        picture_.width() >= width() && picture_.height() >= height();
    setAttribute(Qt::WA_OpaquePaintEvent, covers);
}

void PaintBox::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

}  // namespace kelvane
