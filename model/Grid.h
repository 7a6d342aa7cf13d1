#pragma once

#include <array>
#include <cstdint>

namespace kelvane {

// The grid is 75 x 75 cells: the live field x, y = 1 .. N, a border of mirrored copies
// in column 0, column N + 1, row 0 and row N + 1, and spare cells beyond (N <= 73).
inline constexpr int GridExtent = 75;
inline constexpr int GridCells = GridExtent * GridExtent;
inline constexpr int MaxFieldSize = GridExtent - 2;
// The field every host shows: 72 x 72 live cells.
inline constexpr int StandardFieldEdge = 72;

// Each layer is a plane of its own, stored column by column: the cells of one column
// (fixed x, y running) are contiguous, which is the inner loop of every pass over the
// field. x is the screen column, y the screen row.
constexpr int CellIndex(int x, int y) {
    return x * GridExtent + y;
}

template <typename T>
using Plane = std::array<T, GridCells>;
using AgePlane = Plane<std::uint8_t>;      // 0 = no animal, else the animal's age
using FastingPlane = Plane<std::int32_t>;  // shark fasting counters

}  // namespace kelvane
