#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FieldColours.h"
#include "Grid.h"
#include "World.h"

namespace kelvane {

// What a cell shows; the numbers are those of the field layers' `kind` (0, 1, 2).
enum class CellKind : std::uint8_t { Empty = 0, Fish = 1, Shark = 2 };

// A cell as every host shows it, from the ages in it (0: none): a fish wins a cell it
// shares with a shark.
constexpr CellKind ShownKind(std::uint8_t fishAge, std::uint8_t sharkAge) {
    return fishAge != 0 ? CellKind::Fish : sharkAge != 0 ? CellKind::Shark : CellKind::Empty;
}
// The same from the current age planes of a settled world (or a copy of them), x and y
// from 1.
inline CellKind ShownKind(const AgePlane& fish, const AgePlane& sharks, int x, int y) {
    const auto i = static_cast<std::size_t>(CellIndex(x, y));
    return ShownKind(fish[i], sharks[i]);
}
inline CellKind ShownKind(const World& world, int x, int y) {
    return ShownKind(world.FishNow, world.SharkNow, x, y);
}

// The pixels a painter writes: `height` rows of `width` values, `stride` values apart.
// Pixel is whatever a host keeps per pixel: a 0xAARRGGBB word (the window), a palette
// index (the movies), RGB or RGBA bytes (the Python module, the page).
template <typename Pixel>
struct PixelRows {
    Pixel* pixels;
    int width;
    int height;
    std::ptrdiff_t stride;

    Pixel* Row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * stride; }
};

// The value painted for each kind of cell and for the outlines (the pen: the guide
// lines' grey with them on, else the empty cells' white).
template <typename Pixel>
struct FieldInks {
    Pixel fish;
    Pixel shark;
    Pixel empty;
    Pixel pen;

    Pixel Of(CellKind kind) const {
        return kind == CellKind::Fish ? fish : kind == CellKind::Shark ? shark : empty;
    }
};

// The inks of FieldColours in a host's pixel form, `colour` mapping a 0xAARRGGBB word to it.
template <typename Pixel, typename Convert>
FieldInks<Pixel> WindowInks(bool guideLines, Convert colour) {
    return {colour(FieldColours::Fish), colour(FieldColours::Shark), colour(FieldColours::Empty),
            colour(guideLines ? FieldColours::Guide : FieldColours::Empty)};
}

// Where the field lies in the picture: its top left pixel (negative where the field
// starts outside it), the edge of one cell in pixels and the cells on each side.
//
// With L = left + (x - 1) * cellSize and T = top + (y - 1) * cellSize the square of cell
// (x, y) covers L .. L + cellSize and T .. T + cellSize inclusive; its outline is in the
// pen and its inside in the cell's ink. Neighbouring squares share their outline pixels.
// Whatever lies outside the picture is clipped.
struct FieldPlacement {
    int left;
    int top;
    int cellSize;
    int edge;
};

// Columns from .. to - 1 of one row, clipped to the picture.
template <typename Pixel>
void FillSpan(const PixelRows<Pixel>& picture, int row, int from, int to, Pixel ink) {
    if (row < 0 || row >= picture.height) {
        return;
    }
    from = std::max(from, 0);
    to = std::min(to, picture.width);
    if (from >= to) {
        return;
    }
    Pixel* line = picture.Row(row);
    std::fill(line + from, line + to, ink);
}

// The guide lines: edge + 1 lines each way, every cellSize pixels; a line covers its
// start pixel, not its end pixel (the corner at the bottom right is left to the cells).
template <typename Pixel>
void PaintGuideLines(const PixelRows<Pixel>& picture, const FieldPlacement& at, Pixel pen) {
    const int n = at.edge;
    const int cellSize = at.cellSize;
    const int extent = n * cellSize;  // a line stops one pixel short of this
    for (int i = 0; i <= n; ++i) {
        FillSpan(picture, at.top + i * cellSize, at.left, at.left + extent, pen);
    }
    if (cellSize <= 0) {
        return;
    }
    // The vertical lines row by row, over the lines that fall inside the picture.
    const int firstLine = at.left < 0 ? (-at.left + cellSize - 1) / cellSize : 0;
    const int room = picture.width - 1 - at.left;  // columns right of the first line
    const int lastLine = room < 0 ? -1 : std::min(n, room / cellSize);
    const int endRow = std::min(at.top + extent, picture.height);
    for (int row = std::max(at.top, 0); row < endRow; ++row) {
        Pixel* line = picture.Row(row);
        for (int i = firstLine; i <= lastLine; ++i) {
            line[at.left + i * cellSize] = pen;
        }
    }
}

// Every cell's square, outlines included; kindAt(x, y) gives the cell's CellKind (x and y
// from 1). All outlines share the pen and no fill touches another square, so the field is
// written row by row: an outline row is one span of the pen, and the inner rows of one
// row of cells are the same pattern, built once in `pattern` (kept by the caller between
// pictures, so that painting allocates nothing) and copied.
template <typename Pixel, typename KindAt>
void PaintCells(const PixelRows<Pixel>& picture, const FieldPlacement& at,
                const FieldInks<Pixel>& inks, KindAt kindAt, std::vector<Pixel>& pattern) {
    const int n = at.edge;
    const int cellSize = at.cellSize;
    if (n <= 0 || cellSize < 0) {
        return;
    }
    const int span = n * cellSize + 1;  // pixels across the field, both outer outlines included
    const int firstColumn = std::max(0, -at.left);  // clipped, relative to left
    const int endColumn = std::min(span, picture.width - at.left);
    if (firstColumn >= endColumn) {
        return;
    }
    pattern.assign(static_cast<std::size_t>(span), inks.pen);
    const auto copied = static_cast<std::size_t>(endColumn - firstColumn);
    for (int y = 1; y <= n; ++y) {
        const int top = at.top + (y - 1) * cellSize;
        FillSpan(picture, top, at.left + firstColumn, at.left + endColumn, inks.pen);
        if (cellSize < 2) {
            continue;  // no inside to fill
        }
        for (int x = 1; x <= n; ++x) {
            Pixel* square = pattern.data() + (x - 1) * cellSize;
            square[0] = inks.pen;
            std::fill(square + 1, square + cellSize, inks.Of(kindAt(x, y)));
        }
        pattern[static_cast<std::size_t>(span - 1)] = inks.pen;
        const int firstRow = std::max(top + 1, 0);
        const int endRow = std::min(top + cellSize, picture.height);
        for (int row = firstRow; row < endRow; ++row) {
            std::copy_n(pattern.data() + firstColumn, copied,
                        picture.Row(row) + at.left + firstColumn);
        }
    }
    FillSpan(picture, at.top + n * cellSize, at.left + firstColumn, at.left + endColumn, inks.pen);
}

// The field alone at the top left of a picture, edge * cellSize + 1 pixels each way
// written, as the window draws it: the outlines in the pen are where its guide lines are.
template <typename Pixel, typename KindAt>
void PaintField(const PixelRows<Pixel>& picture, int edge, int cellSize,
                const FieldInks<Pixel>& inks, KindAt kindAt) {
    std::vector<Pixel> pattern;
    PaintCells(picture, FieldPlacement{0, 0, cellSize, edge}, inks, kindAt, pattern);
}

}  // namespace kelvane
