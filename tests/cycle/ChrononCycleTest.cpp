// The window's show-then-step cycle and the commands built on it, on the model without
// a screen.
#include <cstdint>
#include <limits>
#include <vector>

#include "../model/OceanFixture.h"
#include "ChrononCycle.h"

namespace kelvane::testing {
namespace {

// One ShowCounts call as chronon, fish count and shark count, comparable in expectations.
struct Shown {
    std::int32_t chronon, fish, sharks;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// A view that only records: each ShowCounts as a Shown, each DrawCells draw flag in call order,
// and counts of bitmap and mark clears. picture decides what PictureExists reports to the cycle.
class RecordingView final : public CycleView {
public:
    bool PictureExists() const override { return picture; }
    void ClearBitmap() override { ++cleared; }
    void ShowCounts(const Ocean& ocean) override {
        shown.push_back({ocean.Chronon(), ocean.FishCount(), ocean.SharkCount()});
    }
    void DrawCells(const Ocean&, bool drawThisChronon) override {
        drawn.push_back(drawThisChronon);
    }
    void ClearSimulationMark() override { ++markCleared; }

    bool picture = true;
    std::vector<Shown> shown;
    std::vector<bool> drawn;
    int markCleared = 0;
    int cleared = 0;
};

class RunCycleTest : public OceanFixture {
protected:
    void SetUp() override {
        SetField(5);
        // Off here so that cycles over an empty or sparse field do not halt; the tests of the rule
        // turn it back on.
        rules.stopAtExtinction = false;
        ocean.Clear();
    }
    // Requests one step and runs one cycle; as the tests below show, the cycle shows the current
    // chronon, then advances and clears the request.
    void Step() {
        flags.StepRequested = true;
        cycle.RunCycle();
    }

    RecordingView view;
    RunFlags flags;
    ChrononCycle cycle{ocean, flags, view};
};

// Without a picture, the cycle leaves the world, the flags and the view untouched.
TEST_F(RunCycleTest, WithoutAPictureACycleChangesNothingNotEvenTheStepRequest) {
    view.picture = false;
    PutFish(2, 2, 6);
    flags.StepRequested = true;
    const World before = w;
    cycle.RunCycle();
    EXPECT_EQ(w.FishNow, before.FishNow);
    EXPECT_EQ(w.FishNext, before.FishNext);
    EXPECT_TRUE(flags.StepRequested);
    EXPECT_TRUE(view.shown.empty());
}

// One step shows chronon 1 and leaves the world at chronon 2. A cycle without a request then shows
// 2 without advancing, and the generator must have no expected draw left.
TEST_F(RunCycleTest, AStepShowsTheStateBeforeItAndTheNextCallShowsTheStep) {
    PutFish(3, 3, 1);
    random.Expect(4, 0);  // the fish moves left
    Step();
    EXPECT_EQ(view.shown.back(), (Shown{1, 1, 0}));
    EXPECT_EQ(w.Chronon, 2);
    EXPECT_EQ(w.FishNow[CellIndex(2, 3)], 2);
    EXPECT_FALSE(flags.StepRequested);
    cycle.RunCycle();
    EXPECT_EQ(view.shown.back(), (Shown{2, 1, 0}));
    EXPECT_EQ(w.Chronon, 2);
    EXPECT_TRUE(random.Exhausted());
}

// A plain cycle with no step sets ages at the breeding age back to 1 and leaves Next equal to Now.
// The shown count of 1 shark leaves out the shark in the cell the fish wins, and a second cycle
// changes nothing more.
TEST_F(RunCycleTest, AgesAtTheBreedingAgeWrapOnEveryCallAndTheFishWinsASharedCell) {
    rules.fishBreed = 6;
    rules.sharkBreed = 12;
    PutFish(1, 1, 6);
    PutShark(2, 2, 12, 1);
    PutFish(4, 4, 6);
    PutShark(4, 4, 12, 1);  // shares the cell with a fish
    cycle.RunCycle();
    EXPECT_EQ(w.FishNow[CellIndex(1, 1)], 1);
    EXPECT_EQ(w.SharkNow[CellIndex(2, 2)], 1);
    EXPECT_EQ(w.FishNow[CellIndex(4, 4)], 1);
    EXPECT_EQ(w.SharkNow[CellIndex(4, 4)], 12);
    EXPECT_EQ(view.shown.back(), (Shown{1, 2, 1}));
    EXPECT_EQ(w.FishNext, w.FishNow);
    EXPECT_EQ(w.SharkNext, w.SharkNow);
    const World once = w;
    cycle.RunCycle();
    EXPECT_EQ(w.FishNow, once.FishNow);
    EXPECT_EQ(w.SharkNow, once.SharkNow);
}

// A chronon is drawn when (chronon - 1) % 3 == 0: chronons 1, 4 and 7 of the eight shown.
TEST_F(RunCycleTest, OnlyEveryStepWidthThChrononIsDrawn) {
    flags.StepWidth = 3;
    for (int i = 0; i < 8; ++i) {
        Step();
    }
    EXPECT_EQ(view.drawn, (std::vector<bool>{true, false, false, true, false, false, true, false}));
    EXPECT_EQ(view.shown.size(), 8u);
}

// A counter of 2 that reaches the fasting time 3 in one step removes the shark and clears its
// counter. A counter of -7 only rises to -2 after five steps, so that shark survives.
TEST_F(RunCycleTest, SharksStarveAtTheFastingTimeButNeverWithANegativeCounter) {
    rules.fasting = 3;
    SetField(1);  // the lone shark can neither eat nor move
    PutShark(1, 1, 1, 2);
    Step();
    EXPECT_EQ(w.SharkNow[CellIndex(1, 1)], 0);
    EXPECT_EQ(w.FastingNow[CellIndex(1, 1)], 0);

    cycle.ResetWorld();
    PutShark(1, 1, 1, -7);
    for (int i = 0; i < 5; ++i) {
        Step();
    }
    EXPECT_NE(w.SharkNow[CellIndex(1, 1)], 0);
    EXPECT_EQ(w.FastingNow[CellIndex(1, 1)], -2);
}

// With the rule on, an empty field halts and clears the simulation mark even on a cycle with no
// step requested.
TEST_F(RunCycleTest, TheExtinctionRuleJudgesTheShownCountsAndStopsEvenWithoutARun) {
    rules.stopAtExtinction = true;
    flags.Halted = false;
    cycle.RunCycle();  // an empty field, no run in progress or not: the rule fires
    EXPECT_TRUE(flags.Halted);
    EXPECT_EQ(view.markCleared, 1);

    flags.Halted = false;
    PutFish(2, 2, 1);
    random.Expect(4, 0);
    Step();
    // A live fish shown at the step keeps the run going.
    EXPECT_FALSE(flags.Halted);
}

// All four cells hold fish, so chronon 1 is shown with 4 fish, yet the run halts as the world
// reaches chronon 2.
TEST_F(RunCycleTest, AFieldFullOfFishStopsARunOneChrononAheadOfTheLabels) {
    rules.stopAtExtinction = true;
    SetField(2);
    for (int x = 1; x <= 2; ++x) {
        for (int y = 1; y <= 2; ++y) {
            PutFish(x, y, 1);
        }
    }
    flags.Halted = false;
    Step();  // no fish can move: no draws
    EXPECT_TRUE(flags.Halted);
    EXPECT_EQ(view.shown.back(), (Shown{1, 4, 0}));
    EXPECT_EQ(w.Chronon, 2);
}

TEST_F(RunCycleTest, WithoutTheStopTickARunGoesOnAfterTheFishDieOut) {
    rules.stopAtExtinction = false;
    flags.Halted = false;
    for (int i = 0; i < 3; ++i) {
        Step();
    }
    EXPECT_FALSE(flags.Halted);
    // Three steps from chronon 1 leave the world at chronon 4.
    EXPECT_EQ(w.Chronon, 4);
    EXPECT_EQ(view.markCleared, 0);
}

// Chronon is a signed 32-bit count: past its largest value it wraps to the smallest, and
// the drawing rule (Chronon - 1) mod StepWidth = 0 is evaluated in the same wrapping
// arithmetic, with a step width below 1 taken as 1.
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();

// after is the world's chronon expected once the single step has advanced it.
struct ChrononCase {
    std::int32_t chronon;
    std::int32_t stepWidth;
    bool drawn;
    std::int32_t after;
    friend std::ostream& operator<<(std::ostream& os, const ChrononCase& c) {
        return os << "chronon " << c.chronon << " step width " << c.stepWidth;
    }
};

class ChrononLimitTest : public RunCycleTest, public ::testing::WithParamInterface<ChrononCase> {};

// Some traces: Max with width 1 is drawn and wraps to Min. Min with width 2 gives Min - 1, which
// wraps to Max, an odd number, so it is not drawn. 0 with width 3 gives -1 % 3 = -1, not drawn.
// Widths 0 and Min count as 1, so chronon 5 is drawn.
TEST_P(ChrononLimitTest, WrapsAtTheEndOfItsRangeAndTheDrawingRuleStaysDefined) {
    const ChrononCase& c = GetParam();
    SetField(3);
    w.Chronon = c.chronon;
    flags.StepWidth = c.stepWidth;
    Step();
    EXPECT_EQ(view.shown.back().chronon, c.chronon);
    EXPECT_EQ(view.drawn.back(), c.drawn);
    EXPECT_EQ(w.Chronon, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Extremes, ChrononLimitTest,
    ::testing::Values(ChrononCase{Max, 1, true, Min}, ChrononCase{Max, 2, true, Min},
                      ChrononCase{Min, 2, false, Min + 1}, ChrononCase{Min + 1, 2, true, Min + 2},
                      ChrononCase{1, Max, true, 2}, ChrononCase{Max, Max, false, Min},
                      ChrononCase{Min, Max, true, Min + 1}, ChrononCase{0, 3, false, 1},
                      ChrononCase{5, 0, true, 6}, ChrononCase{5, Min, true, 6}));

// The commands on a whole placement from the usual generator.
class CommandTest : public OceanFixtureWith<SeededRandom> {
protected:
    RecordingView view;
    RunFlags flags;
    ChrononCycle cycle{ocean, flags, view};
};

// init clears the bitmap once and shows the new placement exactly once; 2592 fish and 155 sharks
// are what this generator places.
TEST_F(CommandTest, InitPlacesAndShowsAFreshPopulationAtChrononOne) {
    flags.StepRequested = true;  // left over: the reset drops it
    cycle.init();
    EXPECT_EQ(view.cleared, 1);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown.back(), (Shown{1, 2592, 155}));
    EXPECT_EQ(w.Chronon, 1);
    EXPECT_FALSE(flags.StepRequested);
}

// The second init comes while Halted is false, so it only sets Halted and leaves the placed
// population as it was.
TEST_F(CommandTest, DuringARunInitOnlyEndsTheRun) {
    cycle.init();
    const World before = ocean.world();
    flags.Halted = false;
    cycle.init();
    EXPECT_TRUE(flags.Halted);
    EXPECT_EQ(ocean.world().FishNow, before.FishNow);
    EXPECT_EQ(ocean.world().SharkNow, before.SharkNow);
}

// Three cycles with steps first move the world past chronon 1, so the reset back to chronon 1 can
// be observed. The Now planes and both fasting planes must then be all zeros.
TEST_F(CommandTest, DeleteFieldEmptiesEverythingAndShowsChrononOneWithoutAdvancing) {
    cycle.init();
    for (int i = 0; i < 3; ++i) {
        flags.StepRequested = true;
        cycle.RunCycle();
    }
    flags.Halted = false;
    cycle.DeleteField();
    EXPECT_EQ(w.Chronon, 1);
    EXPECT_EQ(w.FishCount, 0);
    EXPECT_EQ(w.SharkCount, 0);
    EXPECT_EQ(w.FishNow, AgePlane{});
    EXPECT_EQ(w.SharkNow, AgePlane{});
    EXPECT_EQ(w.FastingNow, FastingPlane{});
    EXPECT_EQ(w.FastingNext, FastingPlane{});
    EXPECT_TRUE(flags.Halted);  // the extinction rule saw no fish
    EXPECT_EQ(view.markCleared, 1);
}

}  // namespace
}  // namespace kelvane::testing
