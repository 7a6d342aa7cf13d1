/*
 * Tests of the shark phase on a five-by-five field with scripted draws. Sharks are put in both
 * layers, and prey goes only into FishNext, as the fish phase would leave it. RunSharkPhase
 * mirrors the borders, FishNext included, before SharkPhase. Checks read SharkNext, FastingNext
 * and FishNext to cover eating before moving, the variant counter rule, crossing edges, breeding,
 * and the order in which sharks claim or close cells.
 */
#include "OceanFixture.h"

namespace kelvane::testing {
namespace {

// Every test starts on a five-cell edge.
class SharkPhaseTest : public OceanFixture {
protected:
    void SetUp() override { SetField(5); }
    // A fish of the next layer, as the fish phase left it.
    void PutNextFish(int x, int y, std::uint8_t age) { w.FishNext[CellIndex(x, y)] = age; }
};

// The one fish beside the shark is the only choice even though other sides are free. The shark
// moves onto it, ages from 3 to 4, and its counter drops from 2 to 1. Both its old cell and the
// fish are cleared.
TEST_F(SharkPhaseTest, ASharkBesideAFishEatsItEvenWithFreeCellsAround) {
    PutShark(2, 2, 3, 2);
    PutNextFish(3, 2, 4);
    random.Expect(1, 0);
    RunSharkPhase();
    EXPECT_EQ(FishNext(3, 2), 0);
    EXPECT_EQ(SharkNext(3, 2), 4);
    EXPECT_EQ(FastingNext(3, 2), 1);
    EXPECT_EQ(SharkNext(2, 2), 0);
    EXPECT_TRUE(random.Exhausted());
}

// The counter before the meal and the one expected after it.
struct VariantCase {
    std::int32_t before;
    std::int32_t after;
    friend std::ostream& operator<<(std::ostream& os, const VariantCase& c) {
        return os << "counter " << c.before;
    }
};

class SharkVariantTest : public SharkPhaseTest,
                         public ::testing::WithParamInterface<VariantCase> {};

// Under variant 2 the meal lowers the counter by 4 from its old value, so 2 becomes -2, and it
// stops at the bottom of the 32-bit range: one above the minimum becomes the minimum.
TEST_P(SharkVariantTest, UnderGameVariant2AMealLowersTheCounterByFour) {
    rules.variant2 = true;
    PutShark(2, 2, 3, GetParam().before);
    PutNextFish(2, 1, 1);
    random.Expect(1, 0);
    RunSharkPhase();
    EXPECT_EQ(FastingNext(2, 1), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Counters, SharkVariantTest,
                         ::testing::Values(VariantCase{2, -2}, VariantCase{7, 3},
                                           VariantCase{-100, -104},
                                           VariantCase{INT32_MIN + 1, INT32_MIN}));

// The fish at (1, 3) is reached through the right edge. Border column 6 mirrors column 1 at once,
// showing the shark and no fish.
TEST_F(SharkPhaseTest, ASharkOnTheRightEdgeEatsAcrossItThroughTheBorder) {
    PutShark(5, 3, 2, 1);
    PutNextFish(1, 3, 3);
    random.Expect(1, 0);
    RunSharkPhase();
    EXPECT_EQ(SharkNext(1, 3), 3);
    EXPECT_EQ(FishNext(1, 3), 0);
    EXPECT_EQ(w.SharkNext[CellIndex(6, 3)], 3);
    EXPECT_EQ(w.FishNext[CellIndex(6, 3)], 0);
}

// On a one-cell field the shark stays. Its age goes from 4 to 5 and its counter from 2 to 3, and
// no draw is made.
TEST_F(SharkPhaseTest, ASharkWithNoWayOutStaysAgesAndFastsWithoutADraw) {
    SetField(1);
    PutShark(1, 1, 4, 2);
    RunSharkPhase();
    EXPECT_EQ(SharkNext(1, 1), 5);
    EXPECT_EQ(FastingNext(1, 1), 3);
    EXPECT_EQ(random.Drawn(), 0);
}

// The four sides are drawn in the order left, up, down, right, so 3 means right. The shark reaches
// the breed time 12 and its counter rises from 2 to 3. The newborn's age is drawn over 11, one
// less than the breed time, plus one: 4 gives 5. The newborn starts with counter 1.
TEST_F(SharkPhaseTest, AMovingSharkAtTheBreedingAgeLeavesANewborn) {
    rules.sharkBreed = 12;
    PutShark(3, 3, 11, 2);
    random.Expect(4, 3);   // all four free: right
    random.Expect(11, 4);  // the newborn's age, 5
    RunSharkPhase();
    EXPECT_EQ(SharkNext(4, 3), 12);
    EXPECT_EQ(FastingNext(4, 3), 3);
    EXPECT_EQ(SharkNext(3, 3), 5);
    EXPECT_EQ(FastingNext(3, 3), 1);
    EXPECT_TRUE(random.Exhausted());
}

// With breed time 2 the newborn's age is drawn over one choice, so it is always 0 plus one.
TEST_F(SharkPhaseTest, WithBreedTimeTwoTheNewbornIsAlwaysOne) {
    rules.sharkBreed = 2;
    PutShark(3, 3, 1, 1);
    random.Expect(4, 0);
    random.Expect(1, 0);
    RunSharkPhase();
    EXPECT_EQ(SharkNext(2, 3), 2);
    EXPECT_EQ(SharkNext(3, 3), 1);
}

// The first shark eats the fish and takes (3, 3). The second then sees no prey, and its left side
// is taken, so it draws among three sides and moves up. Its counter rises from 1 to 2.
TEST_F(SharkPhaseTest, TheFirstSharkEatsASharedFishAndTheSecondCannotEnter) {
    PutShark(2, 3, 1, 1);
    PutShark(4, 3, 1, 1);
    PutNextFish(3, 3, 1);
    random.Expect(1, 0);  // (2, 3) eats at (3, 3)
    random.Expect(3, 0);  // (4, 3): no prey; free: up, down, right -> up
    RunSharkPhase();
    EXPECT_EQ(SharkNext(3, 3), 2);
    EXPECT_EQ(SharkNext(4, 2), 2);
    EXPECT_EQ(FastingNext(4, 2), 2);
    EXPECT_TRUE(random.Exhausted());
}

// The first shark leaves (3, 2). The second cannot move into that vacated cell, so it draws among
// left, down and right.
TEST_F(SharkPhaseTest, ACellJustLeftStaysClosedToSharksVisitedLater) {
    PutShark(3, 2, 1, 1);
    PutShark(3, 3, 1, 1);
    random.Expect(3, 0);  // (3, 2): left, up, right free (down holds a shark) -> left
    random.Expect(3, 2);  // (3, 3): left, down, right free, (3, 2) is closed -> right
    RunSharkPhase();
    EXPECT_EQ(SharkNext(2, 2), 2);
    EXPECT_EQ(SharkNext(4, 3), 2);
    EXPECT_EQ(SharkNext(3, 2), 0);
    EXPECT_TRUE(random.Exhausted());
}

// Only the current layers are mirrored here, so border column 0 does not show the fish placed
// afterwards at (5, 2). The shark sees no prey, moves left into that cell, and the fish stays
// there too.
TEST_F(SharkPhaseTest, AFishThatStayedAcrossTheEdgeIsNotSeenAsPreyAndIsShared) {
    PutShark(1, 2, 2, 1);
    MirrorBorders(5, w.FishNow, w.SharkNow, w.FastingNow);
    PutNextFish(5, 2, 3);  // stayed after the last fish move: the border does not show it
    random.Expect(4, 0);   // no prey; all four free -> left, into the fish's cell
    ocean.SharkPhase();
    EXPECT_EQ(SharkNext(5, 2), 3);
    EXPECT_EQ(FishNext(5, 2), 3);
    EXPECT_TRUE(random.Exhausted());
}

}  // namespace
}  // namespace kelvane::testing
