/*
 * Checks the grid helpers that the plain form of the rules is built on: how a step from a live
 * cell wraps onto the 72-cell field, the fixed order and index offsets of the four neighbours, how
 * one draw picks a direction among the free ones, how MirrorBorders fills the border ring from the
 * opposite live edges, and how MersenneRandom turns an engine word into a draw. Each test stands
 * alone. The scripted generator lists the draws that must come, and Exhausted confirms that all of
 * them were used.
 */
#include <gtest/gtest.h>
#include <ostream>

#include "../support/ScriptedRandom.h"
#include "PlainGrid.h"

namespace kelvane {
namespace {

// A single step from a live cell, with the wrapped live cell it must reach. The stream operator
// gives gtest a readable label for a failing case.
struct TargetCase {
    int x, y;
    Direction d;
    Cell expected;
    friend std::ostream& operator<<(std::ostream& os, const TargetCase& c) {
        return os << "(" << c.x << "," << c.y << ") direction " << static_cast<int>(c.d);
    }
};

class TargetCellTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(TargetCellTest, WrapsAcrossEveryEdgeIntoTheLiveField) {
    const TargetCase& c = GetParam();
    EXPECT_EQ(TargetCell(c.x, c.y, c.d, 72), c.expected);
}

// The first four cases cross each edge onto the opposite live edge, and the next four stop one
// cell inside it. The last two start in corners. For example, (1,5) going Left reaches (72,5),
// never the border column 0.
INSTANTIATE_TEST_SUITE_P(Edges, TargetCellTest,
                         ::testing::Values(TargetCase{1, 5, Direction::Left, {72, 5}},
                                           TargetCase{72, 5, Direction::Right, {1, 5}},
                                           TargetCase{3, 1, Direction::Up, {3, 72}},
                                           TargetCase{3, 72, Direction::Down, {3, 1}},
                                           TargetCase{2, 5, Direction::Left, {1, 5}},
                                           TargetCase{71, 5, Direction::Right, {72, 5}},
                                           TargetCase{3, 2, Direction::Up, {3, 1}},
                                           TargetCase{3, 71, Direction::Down, {3, 72}},
                                           TargetCase{1, 1, Direction::Up, {1, 72}},
                                           TargetCase{72, 72, Direction::Right, {1, 72}}));

TEST(NeighbourOrder, IsLeftUpDownRightWithTheirGridOffsets) {
    ASSERT_EQ(NeighbourOrder.size(), 4u);
    EXPECT_EQ(NeighbourOrder[0], Direction::Left);
    EXPECT_EQ(NeighbourOrder[1], Direction::Up);
    EXPECT_EQ(NeighbourOrder[2], Direction::Down);
    EXPECT_EQ(NeighbourOrder[3], Direction::Right);
    // Left and Right change x and Up and Down change y, so y grows downwards: Up from (4,5) is
    // (4,4).
    EXPECT_EQ(CellIndex(4, 5) + NeighbourOffset(Direction::Left), CellIndex(3, 5));
    EXPECT_EQ(CellIndex(4, 5) + NeighbourOffset(Direction::Up), CellIndex(4, 4));
    EXPECT_EQ(CellIndex(4, 5) + NeighbourOffset(Direction::Down), CellIndex(4, 6));
    EXPECT_EQ(CellIndex(4, 5) + NeighbourOffset(Direction::Right), CellIndex(5, 5));
}

TEST(PickDirection, ChoosesTheRthSetFlagWithOneDraw) {
    // Bits 1 and 3 are set, and in NeighbourOrder these are Up and Right. A draw of 0 out of 2
    // gives the first set flag and a draw of 1 gives the second, with one draw per call whose n is
    // the count passed in.
    const unsigned upAndRight = 0b1010;
    testing::ScriptedRandom random{{2, 0}, {2, 1}};
    EXPECT_EQ(PickDirection(upAndRight, 2, random), Direction::Up);
    EXPECT_EQ(PickDirection(upAndRight, 2, random), Direction::Right);
    EXPECT_TRUE(random.Exhausted());

    // With all four flags set, draw r gives NeighbourOrder[r]. A single flag (0b0100, Down) still
    // costs one draw with n equal to 1.
    testing::ScriptedRandom all{{4, 0}, {4, 1}, {4, 2}, {4, 3}, {1, 0}};
    EXPECT_EQ(PickDirection(0b1111, 4, all), Direction::Left);
    EXPECT_EQ(PickDirection(0b1111, 4, all), Direction::Up);
    EXPECT_EQ(PickDirection(0b1111, 4, all), Direction::Down);
    EXPECT_EQ(PickDirection(0b1111, 4, all), Direction::Right);
    EXPECT_EQ(PickDirection(0b0100, 1, all), Direction::Down);
}

TEST(MirrorBorders, CopiesTheOppositeLiveEdgeAndLeavesCornersAlone) {
    constexpr int n = 72;
    AgePlane plane{};
    plane[CellIndex(n, 2)] = 4;
    plane[CellIndex(5, n)] = 7;
    plane[CellIndex(1, 9)] = 2;
    plane[CellIndex(6, 1)] = 3;
    plane[CellIndex(0, 0)] = 99;
    // Border 0 takes the value of live edge n, and border n+1 takes live edge 1. So (n,2)=4 shows
    // up at (0,2) and (1,9)=2 at (n+1,9), while the corners keep 99 and 0.
    MirrorBorders(n, plane);
    EXPECT_EQ(plane[CellIndex(0, 2)], 4);
    EXPECT_EQ(plane[CellIndex(n + 1, 2)], 0);
    EXPECT_EQ(plane[CellIndex(5, 0)], 7);
    EXPECT_EQ(plane[CellIndex(n + 1, 9)], 2);
    EXPECT_EQ(plane[CellIndex(6, n + 1)], 3);
    EXPECT_EQ(plane[CellIndex(0, 0)], 99);
    EXPECT_EQ(plane[CellIndex(n + 1, n + 1)], 0);
}

TEST(MirrorBorders, ALoneCellIsItsOwnNeighbourAndAnEmptyFieldCopiesNothing) {
    FastingPlane one{};
    one[CellIndex(1, 1)] = -5;
    // With n equal to 1 the lone cell is copied into all four borders, so every neighbour offset
    // reads -5. With n equal to 0 the plane stays exactly as it was, corner and fill included.
    MirrorBorders(1, one);
    for (Direction d : NeighbourOrder) {
        EXPECT_EQ(one[CellIndex(1, 1) + NeighbourOffset(d)], -5);
    }

    AgePlane none{};
    none.fill(9);
    none[CellIndex(0, 0)] = 1;
    AgePlane before = none;
    MirrorBorders(0, none);
    EXPECT_EQ(none, before);
}

TEST(MersenneRandom, MapsEachEngineWordWithOneMultiply) {
    // The expected values fit the high word of w times n: 0xFFFFFFFF times 6 gives 5, and
    // 0x80000000 times 2 is 2^32, which gives 1.
    EXPECT_EQ(MersenneRandom::Draw(0u, 6), 0u);
    EXPECT_EQ(MersenneRandom::Draw(0xFFFFFFFFu, 6), 5u);
    EXPECT_EQ(MersenneRandom::Draw(0x80000000u, 2), 1u);
    EXPECT_EQ(MersenneRandom::Draw(0x7FFFFFFFu, 2), 0u);
    // The first word of std::mt19937 seeded with 5489 is fixed by the standard.
    std::mt19937 engine(5489u);
    const auto first = static_cast<std::uint32_t>(engine());
    EXPECT_EQ(first, 3499211612u);
    MersenneRandom random(5489u);
    // A fresh generator's first draw uses the engine's first word.
    EXPECT_EQ(random.Random(1000), MersenneRandom::Draw(first, 1000));
}

}  // namespace
}  // namespace kelvane
