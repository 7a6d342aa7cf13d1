#include <gtest/gtest.h>

#include <QImage>
#include <random>

#include "FieldRenderer.h"
#include "Grid.h"
#include "ReferencePainter.h"

namespace kelvane {
namespace {

constexpr QRgb Blue = qRgb(64, 64, 255);
constexpr QRgb DarkRed = qRgb(208, 0, 0);
constexpr QRgb White = qRgb(255, 255, 255);
constexpr QRgb Grey = qRgb(128, 128, 128);
const QSize DrawingArea(569, 550);

std::size_t At(int x, int y) {
    return static_cast<std::size_t>(CellIndex(x, y));
}

// A renderer with a picture of the drawing area's size and a world whose current layer the
// tests fill cell by cell.
class FieldRendererTest : public ::testing::Test {
protected:
    FieldRendererTest() {
        settings.CellSize = 7;
        settings.GuideLines = true;
        settings.DrawThisChronon = true;
        renderer.MakePicture(DrawingArea);
    }

    void Draw() {
        renderer.ClearBitmap();
        renderer.PreparePicture(settings, StandardFieldEdge, DrawingArea);
        renderer.DrawCells(world, StandardFieldEdge, settings);
    }

    QRgb Pixel(int column, int row) const {
        return renderer.FieldBitmap().pixel(column, row) | 0xFF000000u;
    }

    FieldRenderer renderer;
    DrawingSettings settings;
    World world;
};

TEST_F(FieldRendererTest, FieldSitsCentredWithOutlinesOnItsEdges) {
    Draw();
    EXPECT_EQ(renderer.FieldLeft(), 32);
    EXPECT_EQ(renderer.FieldTop(), 23);
    // The outlines span columns 32 .. 536 and rows 23 .. 527; nothing is drawn outside.
    EXPECT_EQ(Pixel(31, 100), White);
    EXPECT_EQ(Pixel(32, 100), Grey);
    EXPECT_EQ(Pixel(536, 100), Grey);
    EXPECT_EQ(Pixel(537, 100), White);
    EXPECT_EQ(Pixel(100, 22), White);
    EXPECT_EQ(Pixel(100, 23), Grey);
    EXPECT_EQ(Pixel(100, 527), Grey);
    EXPECT_EQ(Pixel(100, 528), White);
    EXPECT_EQ(Pixel(536, 527), Grey);  // the last square's corner
}

TEST_F(FieldRendererTest, CellSquaresShareTheirOutlines) {
    world.FishNow[At(1, 1)] = 3;
    world.SharkNow[At(72, 1)] = 5;
    world.FishNow[At(2, 1)] = 1;
    Draw();
    // Cell (1, 1): fill columns 33 .. 38, rows 24 .. 29, framed by grey.
    for (int column = 33; column <= 38; ++column) {
        for (int row = 24; row <= 29; ++row) {
            ASSERT_EQ(Pixel(column, row), Blue) << column << "," << row;
        }
    }
    EXPECT_EQ(Pixel(32, 24), Grey);
    EXPECT_EQ(Pixel(33, 23), Grey);
    EXPECT_EQ(Pixel(33, 30), Grey);
    // Cells (1, 1) and (2, 1) share column 39.
    EXPECT_EQ(Pixel(39, 24), Grey);
    EXPECT_EQ(Pixel(40, 24), Blue);
    // Cell (72, 1) is the top-right square, its outline on columns 529 and 536.
    EXPECT_EQ(Pixel(529, 24), Grey);
    EXPECT_EQ(Pixel(530, 24), DarkRed);
    EXPECT_EQ(Pixel(535, 29), DarkRed);
    EXPECT_EQ(Pixel(536, 24), Grey);
    // An empty cell is white inside its grey frame.
    EXPECT_EQ(Pixel(33, 31), White);
}

TEST_F(FieldRendererTest, AFishWinsACellSharedWithAShark) {
    world.FishNow[At(10, 10)] = 2;
    world.SharkNow[At(10, 10)] = 7;
    Draw();
    EXPECT_EQ(Pixel(32 + 9 * 7 + 3, 23 + 9 * 7 + 3), Blue);
}

TEST_F(FieldRendererTest, GuideLinesCoverTheirStartPixelNotTheirEndPixel) {
    settings.DrawThisChronon = false;  // lines only, as in a chronon that is not drawn
    Draw();
    EXPECT_EQ(Pixel(32, 23), Grey);
    EXPECT_EQ(Pixel(535, 23), Grey);  // the top line ends before column 536 ...
    EXPECT_EQ(Pixel(536, 23), Grey);  // ... where the rightmost vertical line starts
    EXPECT_EQ(Pixel(32, 526), Grey);
    EXPECT_EQ(Pixel(536, 526), Grey);
    EXPECT_EQ(Pixel(535, 527), Grey);
    EXPECT_EQ(Pixel(536, 527), White);  // the end of both last lines
    EXPECT_EQ(Pixel(33, 24), White);    // no squares were drawn
}

TEST_F(FieldRendererTest, WithoutGuideLinesOutlinesAreWhite) {
    settings.GuideLines = false;
    world.FishNow[At(1, 1)] = 1;
    world.FishNow[At(2, 1)] = 1;
    Draw();
    EXPECT_EQ(Pixel(38, 24), Blue);
    EXPECT_EQ(Pixel(39, 24), White);  // one white pixel between two coloured squares
    EXPECT_EQ(Pixel(40, 24), Blue);
    EXPECT_EQ(Pixel(32, 23), White);
    EXPECT_EQ(Pixel(33, 31), White);  // empty cells merge with the background
}

TEST_F(FieldRendererTest, AFieldLargerThanThePictureIsClippedAtItsEdges) {
    settings.CellSize = 9;  // 648 pixels: larger than the drawing area
    // Picture pixel (0, 0) lies 39 and 49 pixels into the field: inside cell (5, 6).
    world.FishNow[At(5, 6)] = 1;
    // Pixel (568, 549) lies 607 and 598 pixels in: inside cell (68, 67).
    world.SharkNow[At(68, 67)] = 1;
    Draw();
    EXPECT_EQ(renderer.FieldLeft(), -39);
    EXPECT_EQ(renderer.FieldTop(), -49);
    EXPECT_EQ(Pixel(0, 0), Blue);
    EXPECT_EQ(Pixel(568, 549), DarkRed);
    EXPECT_EQ(Pixel(6, 0), Grey);  // the outline between cells 5 and 6 (column -39 + 45)
}

TEST_F(FieldRendererTest, NothingIsDrawnWithoutAPictureOrWhenTheChrononIsNotDrawn) {
    world.FishNow[At(1, 1)] = 1;
    settings.DrawThisChronon = false;
    settings.GuideLines = false;
    Draw();
    EXPECT_EQ(Pixel(33, 24), White);

    FieldRenderer none;
    EXPECT_FALSE(none.HasPicture());
    none.ClearBitmap();
    none.PreparePicture(settings, StandardFieldEdge, DrawingArea);
    settings.DrawThisChronon = true;
    none.DrawCells(world, StandardFieldEdge, settings);
    EXPECT_FALSE(none.HasPicture());
}

TEST_F(FieldRendererTest, ANewPictureReplacesTheOldOneWhite) {
    world.FishNow[At(1, 1)] = 1;
    Draw();
    renderer.MakePicture(QSize(100, 80));
    ASSERT_TRUE(renderer.HasPicture());
    EXPECT_EQ(renderer.FieldBitmap().size(), QSize(100, 80));
    for (int row = 0; row < 80; ++row) {
        for (int column = 0; column < 100; ++column) {
            ASSERT_EQ(Pixel(column, row), White);
        }
    }
    renderer.ReleasePicture();
    EXPECT_FALSE(renderer.HasPicture());
}

// The direct pixel writing must give exactly the painter's picture, for every cell size,
// with and without guide lines, and with the field clipped or not.
struct DrawingCase {
    int cellSize;
    bool guideLines;
    bool drawThisChronon;
    QSize area;
};

// Names the case in test listings.
void PrintTo(const DrawingCase& c, std::ostream* out) {
    *out << "cell " << c.cellSize << (c.guideLines ? ", guide lines" : "")
         << (c.drawThisChronon ? ", drawn" : ", not drawn") << ", " << c.area.width() << "x"
         << c.area.height();
}

class ReferenceDrawingTest : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(ReferenceDrawingTest, PixelsEqualOnePainterRectanglePerSquare) {
    const DrawingCase c = GetParam();
    DrawingSettings settings;
    settings.CellSize = c.cellSize;
    settings.GuideLines = c.guideLines;
    settings.DrawThisChronon = c.drawThisChronon;
    World world;
    std::mt19937 engine(static_cast<std::uint32_t>(c.cellSize * 31 + c.area.width()));
    for (int x = 1; x <= 72; ++x) {
        for (int y = 1; y <= 72; ++y) {
            const auto kind = engine() % 4;  // empty, fish, shark, both
            world.FishNow[At(x, y)] = (kind == 1 || kind == 3) ? 1 : 0;
            world.SharkNow[At(x, y)] = (kind == 2 || kind == 3) ? 1 : 0;
        }
    }

    FieldRenderer renderer;
    renderer.MakePicture(c.area);
    renderer.ClearBitmap();
    renderer.PreparePicture(settings, StandardFieldEdge, c.area);
    renderer.DrawCells(world, StandardFieldEdge, settings);

    QImage reference(c.area, QImage::Format_RGB32);
    reference.fill(Qt::white);
    testing::PaintReference(reference, world, StandardFieldEdge, settings);

    const QImage& drawn = renderer.FieldBitmap();
    for (int row = 0; row < c.area.height(); ++row) {
        for (int column = 0; column < c.area.width(); ++column) {
            ASSERT_EQ(drawn.pixel(column, row), reference.pixel(column, row))
                << "pixel " << column << "," << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    CellSizesAndAreas, ReferenceDrawingTest,
    ::testing::Values(DrawingCase{7, true, true, DrawingArea},
                      DrawingCase{7, false, true, DrawingArea},
                      DrawingCase{7, true, false, DrawingArea},
                      DrawingCase{9, true, true, DrawingArea},  // clipped on every side
                      DrawingCase{9, false, true, DrawingArea},
                      DrawingCase{1, true, true, DrawingArea},  // outlines only
                      DrawingCase{2, true, true, DrawingArea},  // one pixel inside
                      DrawingCase{3, false, true, QSize(200, 300)},
                      DrawingCase{8, true, true, QSize(570, 551)}));  // odd margins

// Cycles draw into the same picture without clearing it; the renderer skips guide lines
// that are still there. A run of cycles that toggles the lines, skips drawn chronons,
// changes the cell size and clears now and then must leave exactly the painter's pixels
// after every cycle.
TEST(RendererSequenceTest, CyclesWithoutAClearLeaveThePaintersPixels) {
    struct Cycle {
        bool clear;
        bool guideLines;
        bool drawThisChronon;
        int cellSize;
    };
    const Cycle cycles[] = {
        {true, true, true, 7},   {false, true, false, 7}, {false, true, true, 7},
        {false, false, true, 7}, {false, true, false, 7}, {false, true, true, 7},
        {false, true, true, 6},  {false, true, true, 7},  {true, false, false, 7},
        {false, true, false, 7}, {false, true, true, 7},  {false, true, true, 7},
    };
    FieldRenderer renderer;
    renderer.MakePicture(DrawingArea);
    QImage reference(DrawingArea, QImage::Format_RGB32);
    reference.fill(Qt::white);
    DrawingSettings settings;
    World world;
    std::mt19937 engine(7);
    for (std::size_t step = 0; step < std::size(cycles); ++step) {
        const Cycle& c = cycles[step];
        settings.GuideLines = c.guideLines;
        settings.DrawThisChronon = c.drawThisChronon;
        settings.CellSize = c.cellSize;
        for (int x = 1; x <= 72; ++x) {
            for (int y = 1; y <= 72; ++y) {
                world.FishNow[At(x, y)] = engine() % 3 == 0 ? 1 : 0;
                world.SharkNow[At(x, y)] = engine() % 5 == 0 ? 1 : 0;
            }
        }
        if (c.clear) {
            renderer.ClearBitmap();
            reference.fill(Qt::white);
        }
        renderer.PreparePicture(settings, StandardFieldEdge, DrawingArea);
        renderer.DrawCells(world, StandardFieldEdge, settings);
        testing::PaintReference(reference, world, StandardFieldEdge, settings);
        ASSERT_EQ(renderer.FieldBitmap().convertToFormat(QImage::Format_RGB32), reference)
            << "after cycle " << step;
    }
}

}  // namespace
}  // namespace kelvane
