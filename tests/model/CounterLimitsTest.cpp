#include <cstdint>
#include <limits>
#include <ostream>

#include "OceanFixture.h"

// Counters at the ends of their 32-bit range. Each of them wraps or stops deliberately and
// never overflows: the sanitizer build traps every signed overflow, so these tests fail
// there if any arithmetic on the way does.

namespace kelvane::testing {
namespace {

constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();

using CounterLimitsTest = OceanFixture;

// Chronon is a signed 32-bit count: past its largest value it wraps to the smallest.
struct ChrononCase {
    std::int32_t chronon;
    std::int32_t after;
    friend std::ostream& operator<<(std::ostream& os, const ChrononCase& c) {
        return os << "chronon " << c.chronon;
    }
};

class ChrononLimitTest : public CounterLimitsTest,
                         public ::testing::WithParamInterface<ChrononCase> {};

TEST_P(ChrononLimitTest, WrapsAtTheEndOfItsRange) {
    const ChrononCase& c = GetParam();
    SetField(3);
    w.Chronon = c.chronon;
    ocean.Settle();
    EXPECT_EQ(ocean.Chronon(), c.chronon);
    ocean.Advance();
    EXPECT_EQ(ocean.Chronon(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Extremes, ChrononLimitTest,
                         ::testing::Values(ChrononCase{Max, Min}, ChrononCase{Min, Min + 1},
                                           ChrononCase{-1, 0}, ChrononCase{0, 1}));

// A fasting counter falls by 4 with every meal under the rule variant and is not bounded
// below; one more chronon without food raises it by 1. At the ends of the 32-bit range
// it stays at the end instead of wrapping round, so that a shark that has eaten
// uncounted meals does not starve at once, and a counter at the top still starves.
enum class SharkTurn { Eats, Moves, Stays };

struct FastingCase {
    SharkTurn turn;
    bool variant2;
    std::int32_t before;
    std::int32_t after;
    friend std::ostream& operator<<(std::ostream& os, const FastingCase& c) {
        return os << "turn " << static_cast<int>(c.turn) << (c.variant2 ? " variant 2" : "")
                  << " counter " << c.before;
    }
};

class FastingLimitTest : public OceanFixture, public ::testing::WithParamInterface<FastingCase> {};

TEST_P(FastingLimitTest, ACounterAtTheEndOfItsRangeStaysThere) {
    const FastingCase& c = GetParam();
    rules.variant2 = c.variant2;
    Cell target{1, 1};
    switch (c.turn) {
        case SharkTurn::Eats:  // the one fish above it
            SetField(5);
            PutShark(2, 2, 3, c.before);
            w.FishNext[CellIndex(2, 1)] = 1;
            random.Expect(1, 0);
            target = {2, 1};
            break;
        case SharkTurn::Moves:  // all four sides free; the draw picks the last, right
            SetField(5);
            PutShark(2, 2, 3, c.before);
            random.Expect(4, 3);
            target = {3, 2};
            break;
        case SharkTurn::Stays:  // alone on a one-cell field
            SetField(1);
            PutShark(1, 1, 3, c.before);
            break;
    }
    RunSharkPhase();
    EXPECT_EQ(SharkNext(target.x, target.y), 4);
    EXPECT_EQ(FastingNext(target.x, target.y), c.after);
    EXPECT_TRUE(random.Exhausted());
}

INSTANTIATE_TEST_SUITE_P(Extremes, FastingLimitTest,
                         ::testing::Values(FastingCase{SharkTurn::Eats, true, Min + 1, Min},
                                           FastingCase{SharkTurn::Eats, true, Min, Min},
                                           FastingCase{SharkTurn::Eats, true, Min + 4, Min},
                                           FastingCase{SharkTurn::Eats, true, Min + 5, Min + 1},
                                           FastingCase{SharkTurn::Eats, true, Max, Max - 4},
                                           FastingCase{SharkTurn::Eats, false, Min, 1},
                                           FastingCase{SharkTurn::Moves, false, Max, Max},
                                           FastingCase{SharkTurn::Moves, true, Min, Min + 1},
                                           FastingCase{SharkTurn::Stays, false, Max, Max},
                                           FastingCase{SharkTurn::Stays, true, Max - 1, Max}));

using FastingCycleTest = OceanFixture;

TEST_F(FastingCycleTest, ASharkFedBeyondTheCounterRangeLivesAndOneAtItsTopStarves) {
    // Two by two and full: three fish that cannot move, and a shark that sees the two fish
    // beside it within the field (the fish border is not refreshed when no fish moves).
    rules.variant2 = true;
    SetField(2);
    PutFish(2, 1, 1);
    PutFish(1, 2, 1);
    PutFish(2, 2, 1);
    PutShark(1, 1, 1, Min + 1);
    random.Expect(2, 0);  // down, into (1, 2)
    Step();
    EXPECT_EQ(w.SharkNow[CellIndex(1, 2)], 2);
    EXPECT_EQ(w.FastingNow[CellIndex(1, 2)], Min);

    // A lone shark on a one-cell field stays and fasts; at the top it starves.
    ocean.Clear();
    rules.variant2 = false;
    SetField(1);
    PutShark(1, 1, 1, Max);
    Step();
    EXPECT_EQ(w.SharkNow[CellIndex(1, 1)], 0);
    EXPECT_TRUE(random.Exhausted());
}

// A placement adds the animals it places to the counts it finds; only Settle counts
// afresh. Until then the sums wrap round instead of overflowing.
TEST_F(CounterLimitsTest, PlacementAddsToTheCountsWithWrappingUntilTheNextSettle) {
    MersenneRandom mersenne(7);
    Ocean placed(mersenne);
    placed.world().FishCount = Max;
    placed.world().SharkCount = Max - 100;
    placed.Populate();
    EXPECT_EQ(placed.world().FishCount, Min + 2592 - 1);
    EXPECT_EQ(placed.world().SharkCount, Min + 155 - 101);

    placed.Settle();
    EXPECT_EQ(placed.world().FishCount, 2592);
    EXPECT_EQ(placed.world().SharkCount, 155);
}

// The number of animals a percentage asks for is worked out in 64 bits: every 32-bit
// percentage on every field the arrays hold gives its exact truncated share.
TEST(PopulationCountLimits, EveryPercentageGivesItsExactShare) {
    struct Case {
        int n;
        std::int32_t percent;
        std::int64_t count;
    };
    const Case cases[] = {{72, Max, 111325552260},
                          {72, Min, -111325552312},
                          {73, Max, 114439403548},
                          {0, Max, 0},
                          {1, 99, 0},
                          {1, 100, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(PopulationCount(c.n, c.percent), c.count) << c.n << " " << c.percent;
    }
}

// Settings far outside what the edits produce are tolerated: a negative share places
// nothing, huge breed times still give ages in 1 .. 255 or a lost animal, never a read
// outside the arrays, and a field edge past the arrays is taken as 73.
TEST_F(CounterLimitsTest, PlacementAndACycleToleratePercentagesAndBreedTimesAtTheirEnds) {
    MersenneRandom mersenne(11);
    Ocean extreme(mersenne,
                  {.fishPercent = Min,
                   .sharkPercent = Max,
                   .fishBreed = Max,
                   .sharkBreed = Min,
                   .stopAtExtinction = false},
                  255);
    extreme.Populate();
    extreme.Settle();
    EXPECT_EQ(extreme.FieldEdge(), MaxFieldSize);
    EXPECT_EQ(extreme.world().FishCount, 0);
    EXPECT_EQ(extreme.world().SharkCount, MaxFieldSize * MaxFieldSize);
    for (int i = 0; i < 3; ++i) {
        extreme.Settle();
        extreme.Advance();
    }
    EXPECT_EQ(extreme.world().Chronon, 4);
}

}  // namespace
}  // namespace kelvane::testing
