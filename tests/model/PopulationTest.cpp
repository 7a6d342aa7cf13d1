/*
 * Tests of how many animals a placement asks for and what Populate leaves behind. PopulationCount
 * is checked on the 72-cell edge for ordinary and extreme percentages. Placements from a seeded
 * generator are checked against a census of the live field and against PlacedPopulation. One pass
 * over the whole grid checks the ranges and layers, and a scripted source fixes the exact order of
 * draws.
 */
#include "OceanFixture.h"

namespace kelvane::testing {
namespace {

// A percentage and the number of animals it asks for on a 72 by 72 field.
struct CountCase {
    std::int32_t percent;
    std::int64_t count;
    friend std::ostream& operator<<(std::ostream& os, const CountCase& c) {
        return os << c.percent << "%";
    }
};

class PopulationCountTest : public ::testing::TestWithParam<CountCase> {};

// The count is 5184 times the percentage over 100, truncated. For example, 3 gives 155.52, so 155,
// and 101 gives 5235. The largest 32-bit percentage gives 111325552260, which needs 64 bits.
TEST_P(PopulationCountTest, IsTheTruncatedShareOfTheField) {
    EXPECT_EQ(PopulationCount(72, GetParam().percent), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Percentages, PopulationCountTest,
                         ::testing::Values(CountCase{1, 51}, CountCase{2, 103}, CountCase{3, 155},
                                           CountCase{10, 518}, CountCase{25, 1296},
                                           CountCase{50, 2592}, CountCase{75, 3888},
                                           CountCase{97, 5028}, CountCase{99, 5132},
                                           CountCase{100, 5184}, CountCase{101, 5235},
                                           CountCase{2147483647, 111325552260ll}));

// Placements from the usual generator: Populate places and shows nothing, so the state
// is the one the placement left.
using PlacementTest = OceanFixtureWith<SeededRandom>;

// The two percentages asked for and the census expected on the live field.
struct PlacementCase {
    std::int32_t fishPercent, sharkPercent;
    int fish, sharks, empty;
    friend std::ostream& operator<<(std::ostream& os, const PlacementCase& c) {
        return os << "fish " << c.fishPercent << "% sharks " << c.sharkPercent << "%";
    }
};

class PlacementCountTest : public PlacementTest,
                           public ::testing::WithParamInterface<PlacementCase> {};

// Fish are placed first and sharks only into cells still free. At 60/60, 3110 fish leave 2074
// cells for sharks. At 100/100 or a huge fish share the sharks get none. At 97/3 one cell stays
// empty.
TEST_P(PlacementCountTest, PlacesExactlyTheAskedNumberOrFillsTheField) {
    rules.fishPercent = GetParam().fishPercent;
    rules.sharkPercent = GetParam().sharkPercent;
    ocean.Populate();
    const Census c = Count();
    EXPECT_EQ(c.fish, GetParam().fish);
    EXPECT_EQ(c.sharks, GetParam().sharks);
    EXPECT_EQ(c.empty, GetParam().empty);
    // No cell may hold both a fish and a shark.
    EXPECT_EQ(c.both, 0);
    // The numbers the batch runner's warning reports are the ones placed.
    const PlacedCounts placed =
        PlacedPopulation(72, GetParam().fishPercent, GetParam().sharkPercent);
    EXPECT_EQ(placed.fish, GetParam().fish);
    EXPECT_EQ(placed.sharks, GetParam().sharks);
}

INSTANTIATE_TEST_SUITE_P(
    Shares, PlacementCountTest,
    ::testing::Values(PlacementCase{50, 3, 2592, 155, 2437}, PlacementCase{50, 50, 2592, 2592, 0},
                      PlacementCase{97, 3, 5028, 155, 1}, PlacementCase{1, 1, 51, 51, 5082},
                      PlacementCase{100, 100, 5184, 0, 0}, PlacementCase{60, 60, 3110, 2074, 0},
                      PlacementCase{2147483647, 5, 5184, 0, 0}));

// Breed times 4 and 9 bound the ages drawn. The loop covers every cell of the grid, border
// included. Only cells 1 to 72 on each axis may hold animals, a counter of 1 sits exactly under
// each shark, and both next layers stay zero.
TEST_F(PlacementTest, LeavesAgesInRangeCountersUnderSharksAndEverythingElseEmpty) {
    rules.fishBreed = 4;
    rules.sharkBreed = 9;
    ocean.Populate();
    for (int x = 0; x < GridExtent; ++x) {
        for (int y = 0; y < GridExtent; ++y) {
            const int i = CellIndex(x, y);
            const bool live = x >= 1 && x <= 72 && y >= 1 && y <= 72;
            if (!live) {
                ASSERT_EQ(w.FishNow[i] | w.SharkNow[i], 0) << x << "," << y;
            }
            ASSERT_LE(w.FishNow[i], 4);
            ASSERT_LE(w.SharkNow[i], 9);
            ASSERT_EQ(w.FastingNow[i], w.SharkNow[i] != 0 ? 1 : 0);
            ASSERT_EQ(w.FishNext[i] | w.SharkNext[i], 0);
            ASSERT_EQ(w.FastingNext[i], 0);
        }
    }
    // A fresh placement starts at chronon 1.
    EXPECT_EQ(w.Chronon, 1);
}

using PlacementDrawsTest = OceanFixture;

// Each try draws x and then y over the edge, and each coordinate is the value plus one. An age is
// drawn only when the cell is wholly free, over 6 for fish and 12 for sharks, plus one. A try on a
// taken cell, whether taken by fish or by shark, is simply repeated.
TEST_F(PlacementDrawsTest, DrawsXThenYAndTheAgeOnlyForAFreeCell) {
    SetField(2);
    rules.fishPercent = 50;   // 2 fish
    rules.sharkPercent = 25;  // 1 shark
    // For example, the first two draws, 0 and 1, give the cell (1, 2). The age draw of 3 gives age
    // 4.
    const std::pair<std::uint32_t, std::uint32_t> draws[] = {
        {2, 0}, {2, 1}, {6, 3},   // fish at (1, 2), age 4
        {2, 0}, {2, 1},           // (1, 2) again: taken, no age drawn
        {2, 1}, {2, 0}, {6, 0},   // fish at (2, 1), age 1
        {2, 1}, {2, 0},           // shark tries the fish at (2, 1)
        {2, 1}, {2, 1}, {12, 11}  // shark at (2, 2), age 12
    };
    for (const auto& [n, value] : draws) {
        random.Expect(n, value);
    }
    ocean.Populate();
    EXPECT_EQ(w.FishNow[CellIndex(1, 2)], 4);
    EXPECT_EQ(w.FishNow[CellIndex(2, 1)], 1);
    EXPECT_EQ(w.SharkNow[CellIndex(2, 2)], 12);
    EXPECT_EQ(w.FastingNow[CellIndex(2, 2)], 1);
    EXPECT_TRUE(random.Exhausted());
}

}  // namespace
}  // namespace kelvane::testing
