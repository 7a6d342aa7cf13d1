/*
 * Tests of the fish phase on a five-by-five field with scripted draws. Each test places fish in
 * both layers, closes chosen cells with sharks and lists the exact draws it expects. It then runs
 * RunFishPhase, which mirrors the current layer and runs FishPhase, and reads FishNext. Together
 * they pin down the wrap across edges, ageing against the breed time, breeding only on a move, and
 * how fish visited earlier claim or close cells before later ones.
 */
#include "OceanFixture.h"

namespace kelvane::testing {
namespace {

// Every test starts on a five-cell edge. Block uses a shark of age 1 with counter 1, so fish see
// the cell as taken.
class FishPhaseTest : public OceanFixture {
protected:
    void SetUp() override { SetField(5); }
    // A shark in the current layer closes its cell to fish.
    void Block(int x, int y) { PutShark(x, y, 1, 1); }
};

// Up, down and right are blocked, so the only free way is left across the edge to (5, 3): a draw
// over one choice. The age goes from 2 to 3, and column 0 of FishNext already holds it because the
// move refreshes the border at once.
TEST_F(FishPhaseTest, AFishCrossingTheLeftEdgeIsSeenInTheBorderAtOnce) {
    PutFish(1, 3, 2);
    Block(1, 2);
    Block(1, 4);
    Block(2, 3);
    random.Expect(1, 0);
    RunFishPhase();
    EXPECT_EQ(FishNext(5, 3), 3);
    EXPECT_EQ(FishNext(1, 3), 0);
    EXPECT_EQ(w.FishNext[CellIndex(0, 3)], 3);
    EXPECT_TRUE(random.Exhausted());
}

// The age before the phase and the age expected after it.
struct StayCase {
    std::uint8_t age;
    std::uint8_t expected;
    friend std::ostream& operator<<(std::ostream& os, const StayCase& c) {
        return os << "age " << int{c.age};
    }
};

class FishStayTest : public FishPhaseTest, public ::testing::WithParamInterface<StayCase> {};

// With breed time 6 the cases fit the age modulo 6 plus one. For example, 8 gives 2 + 1 = 3 and 5
// gives 5 + 1 = 6. A fish with every side closed makes no draw.
TEST_P(FishStayTest, AFishWithNoFreeNeighbourStaysAgesModuloTheBreedTimeAndDrawsNothing) {
    rules.fishBreed = 6;
    PutFish(3, 3, GetParam().age);
    Block(2, 3);
    Block(3, 2);
    Block(3, 4);
    Block(4, 3);
    RunFishPhase();
    EXPECT_EQ(FishNext(3, 3), GetParam().expected);
    EXPECT_EQ(random.Drawn(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ages, FishStayTest,
                         ::testing::Values(StayCase{3, 4}, StayCase{5, 6}, StayCase{8, 3},
                                           StayCase{1, 2}));

// Age 5 becomes 6, the breed time. Because the fish moves, the cell it leaves gets a newborn aged
// by the draw over 6 plus one: 2 gives 3. StayCase{5, 6} shows that the same ageing without a move
// leaves no newborn.
TEST_F(FishPhaseTest, AFishAtTheBreedingAgeBreedsOnlyWhenItMoves) {
    rules.fishBreed = 6;
    PutFish(3, 3, 5);
    Block(2, 3);
    Block(3, 2);
    Block(4, 3);
    random.Expect(1, 0);  // the one free direction: down
    random.Expect(6, 2);  // the newborn's age, 3
    RunFishPhase();
    EXPECT_EQ(FishNext(3, 4), 6);
    EXPECT_EQ(FishNext(3, 3), 3);
    EXPECT_TRUE(random.Exhausted());
}

// Both fish have only (3, 3) free. The one at (2, 3) takes it and draws. The one at (4, 3) then
// finds every side closed, so it stays and ages from 1 to 2 without a draw.
TEST_F(FishPhaseTest, TheFishVisitedFirstTakesAContestedCell) {
    PutFish(2, 3, 1);
    PutFish(4, 3, 1);
    Block(1, 3);
    Block(2, 2);
    Block(2, 4);
    Block(4, 2);
    Block(4, 4);
    Block(5, 3);
    random.Expect(1, 0);  // only the fish at (2, 3) draws
    RunFishPhase();
    EXPECT_EQ(FishNext(3, 3), 2);
    EXPECT_EQ(FishNext(2, 3), 0);
    EXPECT_EQ(FishNext(4, 3), 2);
    EXPECT_TRUE(random.Exhausted());
}

// (2, 2) is free only upward, since its lower neighbour holds the other fish. After it moves, its
// old cell counts as closed, so (2, 3) has no way out and stays, ageing to 2.
TEST_F(FishPhaseTest, ACellJustLeftStaysClosedToFishVisitedLater) {
    PutFish(2, 2, 1);
    PutFish(2, 3, 1);
    Block(1, 2);
    Block(3, 2);
    Block(1, 3);
    Block(2, 4);
    Block(3, 3);
    random.Expect(1, 0);  // (2, 2) moves up; (2, 3) then finds (2, 2) closed
    RunFishPhase();
    EXPECT_EQ(FishNext(2, 1), 2);
    EXPECT_EQ(FishNext(2, 2), 0);
    EXPECT_EQ(FishNext(2, 3), 2);
    EXPECT_TRUE(random.Exhausted());
}

// The right neighbour of (5, 2) across the edge is (1, 2), blocked here, so the fish stays. Its
// cell on column 5 is not copied into border column 0, which stays 0.
TEST_F(FishPhaseTest, AStayingFishOrANewbornIsNotMirroredUntilTheNextMove) {
    rules.fishBreed = 6;
    PutFish(5, 2, 3);  // stays: its neighbours are blocked
    Block(4, 2);
    Block(5, 1);
    Block(5, 3);
    Block(1, 2);  // the right neighbour across the edge
    RunFishPhase();
    EXPECT_EQ(FishNext(5, 2), 4);
    EXPECT_EQ(w.FishNext[CellIndex(0, 2)], 0);
}

// On a one-cell field the lone fish finds no free neighbour: it ages from 2 to 3 and draws
// nothing. On an empty field the phase only zeroes the whole next plane, here filled with 7.
TEST_F(FishPhaseTest, ALoneFishOnAOneCellFieldStaysAndAnEmptyFieldOnlyClears) {
    SetField(1);
    PutFish(1, 1, 2);
    RunFishPhase();
    EXPECT_EQ(FishNext(1, 1), 3);
    EXPECT_EQ(random.Drawn(), 0);

    SetField(0);
    w.FishNext.fill(7);
    RunFishPhase();
    EXPECT_EQ(w.FishNext, AgePlane{});
    EXPECT_EQ(random.Drawn(), 0);
}

}  // namespace
}  // namespace kelvane::testing
