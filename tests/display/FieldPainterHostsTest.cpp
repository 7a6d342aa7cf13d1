// The hosts without a window draw the field with the same painter: a movie frame's field
// and the page's RGBA picture hold the pixels of the reference painter (one rectangle per
// square) for the same world, as the window's renderer does.
#include <gtest/gtest.h>

#include <QImage>
#include <random>
#include <vector>

#include "FieldPainter.h"
#include "FieldPicture.h"
#include "Grid.h"
#include "ReferencePainter.h"

namespace kelvane {
namespace {

// A field of every kind of cell, a fish and a shark sharing some.
World MixedWorld(std::uint32_t seed) {
    World world;
    std::mt19937 engine(seed);
    for (int x = 1; x <= StandardFieldEdge; ++x) {
        for (int y = 1; y <= StandardFieldEdge; ++y) {
            // Kind 3 sets both planes, so the painters also have to agree on a cell that holds
            // both a fish and a shark.
            const auto kind = engine() % 4;  // empty, fish, shark, both
            const auto i = static_cast<std::size_t>(CellIndex(x, y));
            world.FishNow[i] = (kind == 1 || kind == 3) ? 1 : 0;
            world.SharkNow[i] = (kind == 2 || kind == 3) ? 1 : 0;
        }
    }
    return world;
}

// The reference painter's field alone, its top left pixel at 0, 0.
QImage ReferenceField(const World& world, int cellSize, bool guideLines) {
    // The field spans edge × cellSize pixels plus one more, for example 72 × 6 + 1 = 433.
    const int side = StandardFieldEdge * cellSize + 1;
    QImage picture(side, side, QImage::Format_RGB32);
    // The picture starts white, so any pixel the reference painter leaves alone is compared as
    // white.
    picture.fill(Qt::white);
    DrawingSettings settings;
    settings.CellSize = cellSize;
    settings.GuideLines = guideLines;
    settings.DrawThisChronon = true;
    testing::PaintReference(picture, world, StandardFieldEdge, settings);
    return picture;
}

TEST(FieldPainterHosts, AMovieFramesFieldIsTheWindowsWithoutGuideLines) {
    for (const int cellSize : {2, 6, 9}) {
        SCOPED_TRACE(cellSize);
        // Each cell size is seeded differently, so each one draws a different world.
        const World world = MixedWorld(static_cast<std::uint32_t>(cellSize));
        std::vector<std::uint8_t> kinds;
        // Kinds are collected row by row (y outer, x inner), which matches the row-major pixel
        // index used below.
        for (int y = 1; y <= StandardFieldEdge; ++y) {
            for (int x = 1; x <= StandardFieldEdge; ++x) {
                kinds.push_back(static_cast<std::uint8_t>(ShownKind(world, x, y)));
            }
        }
        FieldPicture movie(StandardFieldEdge, cellSize);
        const MovieFrame& frame = movie.Draw(kinds, "chronon 1");
        const QImage reference = ReferenceField(world, cellSize, false);
        for (int row = 0; row < reference.height(); ++row) {
            for (int column = 0; column < reference.width(); ++column) {
                const std::uint8_t index =
                    frame.pixels[static_cast<std::size_t>(row * frame.width + column)];
                // The frame stores palette indexes, and the entry an index names must equal the
                // reference's RGB. The mask removes the alpha byte of QRgb.
                ASSERT_EQ(MoviePalette()[index], reference.pixel(column, row) & 0xFFFFFF)
                    << "pixel " << column << "," << row;
            }
        }
    }
}

struct HostCase {
    int cellSize;
    bool guideLines;
};

class FieldPainterHostsTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(FieldPainterHostsTest, AnRgbaPictureIsTheWindowsInBytes) {
    const HostCase c = GetParam();
    const World world = MixedWorld(static_cast<std::uint32_t>(c.cellSize * 7));
    const int side = StandardFieldEdge * c.cellSize + 1;
    std::vector<RgbaBytes> rgba(static_cast<std::size_t>(side) * side);
    // The buffer holds exactly side × side pixels, row after row, and the index row * side +
    // column below depends on that layout.
    PaintField(PixelRows<RgbaBytes>{rgba.data(), side, side, side}, StandardFieldEdge, c.cellSize,
               WindowInks<RgbaBytes>(c.guideLines, RgbaOf),
               [&](int x, int y) { return ShownKind(world, x, y); });
    const QImage reference = ReferenceField(world, c.cellSize, c.guideLines);
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const QRgb expected = reference.pixel(column, row);
            const RgbaBytes& drawn = rgba[static_cast<std::size_t>(row * side + column)];
            // Each byte pixel must carry the reference's red, green and blue, with alpha always
            // 255.
            ASSERT_EQ(drawn, (RgbaBytes{static_cast<std::uint8_t>(qRed(expected)),
                                        static_cast<std::uint8_t>(qGreen(expected)),
                                        static_cast<std::uint8_t>(qBlue(expected)), 255}))
                << "pixel " << column << "," << row;
        }
    }
}

// Both guide-line settings are tried, each with a small and a larger cell size.
INSTANTIATE_TEST_SUITE_P(CellSizes, FieldPainterHostsTest,
                         ::testing::Values(HostCase{2, false}, HostCase{6, false},
                                           HostCase{9, true}, HostCase{3, true}));

}  // namespace
}  // namespace kelvane
