#pragma once

#include <array>
#include <cstdint>

#include "Grid.h"
#include "Random.h"

namespace kelvane {

// The grid operations of the rules as they read: directions numbered 1 to 4 in the
// fixed neighbour order, the target cell of a move, the choice among the free directions
// and the whole-perimeter border refresh. The plain form of the rules and the tests use
// them; the model reaches the same cells and draws through tables of its own.

// The four neighbours, in the fixed order in which every test visits them.
enum class Direction : std::uint8_t { Left = 1, Up = 2, Down = 3, Right = 4 };
inline constexpr std::array<Direction, 4> NeighbourOrder = {Direction::Left, Direction::Up,
                                                            Direction::Down, Direction::Right};

// Index offset of the neighbour cell read by the tests (on the edge: a border cell).
constexpr int NeighbourOffset(Direction d) {
    switch (d) {
        case Direction::Left:
            return -GridExtent;
        case Direction::Up:
            return -1;
        case Direction::Down:
            return 1;
        case Direction::Right:
            return GridExtent;
    }
    return 0;
}

struct Cell {
    int x;
    int y;
    friend constexpr bool operator==(Cell, Cell) = default;
};

// The live cell that an animal at (x, y) enters when it moves in direction d: across
// an edge it lands on the opposite edge of the live field, never in the border.
constexpr Cell TargetCell(int x, int y, Direction d, int n) {
    switch (d) {
        case Direction::Left:
            return {x > 1 ? x - 1 : n, y};
        case Direction::Up:
            return {x, y > 1 ? y - 1 : n};
        case Direction::Down:
            return {x, y < n ? y + 1 : 1};
        case Direction::Right:
            return {x < n ? x + 1 : 1, y};
    }
    return {x, y};
}

// The r-th set flag (r counted from 1) in neighbour order; flags bit 0 = left, bit 1 = up,
// bit 2 = down, bit 3 = right. The caller draws r = Random(k) + 1 with k set flags, so
// every free direction is chosen with probability 1/k.
constexpr Direction NthSetDirection(unsigned flags, std::uint32_t r) {
    for (Direction d : NeighbourOrder) {
        if (flags & (1u << (static_cast<unsigned>(d) - 1))) {
            if (--r == 0) {
                return d;
            }
        }
    }
    return Direction::Right;  // unreachable while 1 <= r <= number of set flags
}

// Chooses one of the k directions whose flag is set, with exactly one draw.
inline Direction PickDirection(unsigned flags, std::uint32_t k, RandomSource& random) {
    return NthSetDirection(flags, random.Random(k) + 1);
}

// Refreshes the border of each given plane from the live field: the left border column
// takes the rightmost live column, the top border row the bottom live row, and so on.
// Corners are never written. All reads are live cells and all writes border cells.
template <typename... Planes>
void MirrorBorders(int n, Planes&... planes) {
    auto mirror = [n](auto& p) {
        for (int i = 1; i <= n; ++i) {
            p[CellIndex(0, i)] = p[CellIndex(n, i)];
            p[CellIndex(i, 0)] = p[CellIndex(i, n)];
            p[CellIndex(n + 1, i)] = p[CellIndex(1, i)];
            p[CellIndex(i, n + 1)] = p[CellIndex(i, 1)];
        }
    };
    (mirror(planes), ...);
}

}  // namespace kelvane
