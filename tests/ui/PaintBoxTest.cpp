#include <gtest/gtest.h>

#include <QImage>

#include "PaintBox.h"

namespace kelvane::testing {
namespace {

// The background under the box is left unpainted only where a picture hides all of it.
TEST(PaintBoxTest, OnlyAnOpaquePictureCoveringTheBoxHidesTheBackground) {
    const struct {
        const char* what;
        QSize size;
        QImage::Format format;
        bool hidesBackground;
    } cases[] = {
        {"covering, opaque", {569, 550}, QImage::Format_RGB32, true},
        {"larger, opaque", {600, 600}, QImage::Format_RGB32, true},
        {"narrower", {500, 550}, QImage::Format_RGB32, false},
        {"lower", {569, 500}, QImage::Format_RGB32, false},
        {"covering, with transparency", {569, 550}, QImage::Format_ARGB32, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PaintBox box;
        box.resize(569, 550);
        QImage picture(c.size, c.format);
        picture.fill(Qt::white);
        box.ShowPicture(picture);
        EXPECT_EQ(box.testAttribute(Qt::WA_OpaquePaintEvent), c.hidesBackground);
        box.ForgetPicture();
        EXPECT_FALSE(box.testAttribute(Qt::WA_OpaquePaintEvent));
    }
}

TEST(PaintBoxTest, GrowingPastThePictureShowsTheBackgroundAgain) {
    PaintBox box;
    box.resize(569, 550);
    QImage picture(569, 550, QImage::Format_RGB32);
    picture.fill(Qt::white);
    box.ShowPicture(picture);
    ASSERT_TRUE(box.testAttribute(Qt::WA_OpaquePaintEvent));
    box.show();  // a hidden box learns of its new size when it is shown
    box.resize(600, 550);
    EXPECT_FALSE(box.testAttribute(Qt::WA_OpaquePaintEvent));
}

}  // namespace
}  // namespace kelvane::testing
