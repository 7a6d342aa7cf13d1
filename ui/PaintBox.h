#pragma once

#include <QImage>
#include <QWidget>

namespace kelvane {

// The drawing area: shows the last picture it was handed, at its top-left corner, and
// nothing else. Without a picture the parent's background shows through.
class PaintBox : public QWidget {
    Q_OBJECT

public:
    explicit PaintBox(QWidget* parent = nullptr);

    // Copies the picture, so that later drawing into the original does not show until the
    // next hand-over, and repaints.
    void ShowPicture(const QImage& picture);
    // Drops the picture that is shown (the area shows its parent's background).
    void ForgetPicture();
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CoverWhenOpaque();

    QImage picture_;
};

}  // namespace kelvane
