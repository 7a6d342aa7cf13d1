/*
 * Tests of RunCycle, the cycle a host calls, against a view that records every ShowCounts and
 * DrawCells call and answers its queries from plain fields. Each test sets Parameters, with field
 * edge 5 by default, and places animals in the current layers only. It then runs plain cycles, or
 * steps that set StepRequested first. The tests check that the counts shown lag the committed
 * state, that nothing happens without a picture, which chronons are drawn, starvation, and when
 * the extinction rule halts a run.
 */
#include <vector>

#include "OceanFixture.h"

namespace kelvane::testing {
namespace {

// The chronon and counts handed to ShowCounts, compared field by field.
struct Shown {
    std::int32_t chronon, fish, sharks;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// GameVariant2Ticked answers false, so every test here runs under the plain rules.
class RecordingView final : public OceanView {
public:
    bool PictureExists() const override { return picture; }
    void ShowCounts(const World& world, const Parameters&) override {
        shown.push_back({world.Chronon, world.FishCount, world.SharkCount});
    }
    void DrawCells(const World&, const Parameters& p) override { drawn.push_back(p.DrawThisChronon); }
    bool GameVariant2Ticked() const override { return false; }
    bool StopAtExtinctionTicked() const override { return stopAtExtinction; }
    void ClearSimulationMark() override { ++markCleared; }

    // This is what PictureExists answers. When it is false, a cycle leaves the world untouched.
    bool picture = true;
    bool stopAtExtinction = false;
    std::vector<Shown> shown;
    // DrawThisChronon as each DrawCells call received it, one entry per drawn call.
    std::vector<bool> drawn;
    // The number of ClearSimulationMark calls; the extinction rule makes one.
    int markCleared = 0;
};

class RunCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        parameters.FieldSize = 5;
        ocean.ResetWorld();
    }
    // These write only the current layer, the state a cycle starts from, unlike the fixture
    // helpers that fill both layers.
    void PutFish(int x, int y, std::uint8_t age) { w.FishNow[CellIndex(x, y)] = age; }
    void PutShark(int x, int y, std::uint8_t age, std::int32_t fasting) {
        w.SharkNow[CellIndex(x, y)] = age;
        w.FastingNow[CellIndex(x, y)] = fasting;
    }
    // A step request makes the cycle advance one chronon, and the cycle clears the request.
    void Step() {
        w.StepRequested = true;
        ocean.RunCycle();
    }

    Parameters parameters;
    ScriptedRandom random;
    RecordingView view;
    Ocean ocean{parameters, random, view};
    World& w = ocean.world();
};

// Without a picture the layers, the pending step request and the shown log all stay as they were.
TEST_F(RunCycleTest, WithoutAPictureACycleChangesNothingNotEvenTheStepRequest) {
    view.picture = false;
    PutFish(2, 2, 6);
    w.StepRequested = true;
    const World before = w;
    ocean.RunCycle();
    EXPECT_EQ(w.FishNow, before.FishNow);
    EXPECT_EQ(w.FishNext, before.FishNext);
    EXPECT_TRUE(w.StepRequested);
    EXPECT_TRUE(view.shown.empty());
}

// The step first shows chronon 1 with its one fish, then advances: the fish moves left to (2, 3),
// aged 2, and Chronon becomes 2. A cycle without a request only shows the new state and does not
// advance.
TEST_F(RunCycleTest, AStepShowsTheStateBeforeItAndTheNextCallShowsTheStep) {
    PutFish(3, 3, 1);
    random.Expect(4, 0);  // the fish moves left
    Step();
    EXPECT_EQ(view.shown.back(), (Shown{1, 1, 0}));
    EXPECT_EQ(w.Chronon, 2);
    EXPECT_EQ(w.FishNow[CellIndex(2, 3)], 2);
    EXPECT_FALSE(w.StepRequested);
    ocean.RunCycle();
    EXPECT_EQ(view.shown.back(), (Shown{2, 1, 0}));
    EXPECT_EQ(w.Chronon, 2);
    EXPECT_TRUE(random.Exhausted());
}

// A cycle without a step still wraps ages at the breed time to 1: fish 6 becomes 1 and shark 12
// becomes 1. At (4, 4) the fish keeps the cell and is counted, while the shark's age stays 12 and
// it is not counted, so the counts read 2 fish and 1 shark. Both next layers end equal to the
// current ones, and since ages of 1 no longer wrap, a second cycle changes nothing.
TEST_F(RunCycleTest, AgesAtTheBreedingAgeWrapOnEveryCallAndTheFishWinsASharedCell) {
    parameters.FishBreedTime = 6;
    parameters.SharkBreedTime = 12;
    PutFish(1, 1, 6);
    PutShark(2, 2, 12, 1);
    PutFish(4, 4, 6);
    PutShark(4, 4, 12, 1);  // shares the cell with a fish
    ocean.RunCycle();
    EXPECT_EQ(w.FishNow[CellIndex(1, 1)], 1);
    EXPECT_EQ(w.SharkNow[CellIndex(2, 2)], 1);
    EXPECT_EQ(w.FishNow[CellIndex(4, 4)], 1);
    EXPECT_EQ(w.SharkNow[CellIndex(4, 4)], 12);
    EXPECT_EQ(view.shown.back(), (Shown{1, 2, 1}));
    EXPECT_EQ(w.FishNext, w.FishNow);
    EXPECT_EQ(w.SharkNext, w.SharkNow);
    const World once = w;
    ocean.RunCycle();
    EXPECT_EQ(w.FishNow, once.FishNow);
    EXPECT_EQ(w.SharkNow, once.SharkNow);
}

// With step width 3 only the first, fourth and seventh chronons are drawn, yet counts are shown on
// every call.
TEST_F(RunCycleTest, OnlyEveryStepWidthThChrononIsDrawn) {
    parameters.StepWidth = 3;
    for (int i = 0; i < 8; ++i) {
        Step();
    }
    EXPECT_EQ(view.drawn, (std::vector<bool>{true, false, false, true, false, false, true, false}));
    EXPECT_EQ(view.shown.size(), 8u);
}

// The counter starts at 2 and reaches the fasting time 3 after one chronon alone, so the shark
// dies and its counter is cleared. Starting at -7, five fasting chronons raise the counter by one
// each to -2, and the shark lives.
TEST_F(RunCycleTest, SharksStarveAtTheFastingTimeButNeverWithANegativeCounter) {
    parameters.FastingTime = 3;
    parameters.FieldSize = 1;  // the lone shark can neither eat nor move
    PutShark(1, 1, 1, 2);
    Step();
    EXPECT_EQ(w.SharkNow[CellIndex(1, 1)], 0);
    EXPECT_EQ(w.FastingNow[CellIndex(1, 1)], 0);

    ocean.ResetWorld();
    PutShark(1, 1, 1, -7);
    for (int i = 0; i < 5; ++i) {
        Step();
    }
    EXPECT_NE(w.SharkNow[CellIndex(1, 1)], 0);
    EXPECT_EQ(w.FastingNow[CellIndex(1, 1)], -2);
}

// On an empty field the rule halts a run and clears the mark once, even without a step. One fish
// and no sharks does not halt it.
TEST_F(RunCycleTest, TheExtinctionRuleJudgesTheShownCountsAndStopsEvenWithoutARun) {
    view.stopAtExtinction = true;
    parameters.Halted = false;
    ocean.RunCycle();  // an empty field, no run in progress or not: the rule fires
    EXPECT_TRUE(parameters.Halted);
    EXPECT_EQ(view.markCleared, 1);

    parameters.Halted = false;
    PutFish(2, 2, 1);
    random.Expect(4, 0);
    Step();
    EXPECT_FALSE(parameters.Halted);
}

// Four fish fill the 2 by 2 field. The run halts on this step while the labels still show chronon
// 1 and the state before it, with Chronon already 2.
TEST_F(RunCycleTest, AFieldFullOfFishStopsARunOneChrononAheadOfTheLabels) {
    view.stopAtExtinction = true;
    parameters.FieldSize = 2;
    for (int x = 1; x <= 2; ++x) {
        for (int y = 1; y <= 2; ++y) {
            PutFish(x, y, 1);
        }
    }
    parameters.Halted = false;
    Step();  // no fish can move: no draws
    EXPECT_TRUE(parameters.Halted);
    EXPECT_EQ(view.shown.back(), (Shown{1, 4, 0}));
    EXPECT_EQ(w.Chronon, 2);
}

// An empty field stepped three times reaches chronon 4 with the run still going and the mark
// untouched.
TEST_F(RunCycleTest, WithoutTheStopTickARunGoesOnAfterTheFishDieOut) {
    view.stopAtExtinction = false;
    parameters.Halted = false;
    for (int i = 0; i < 3; ++i) {
        Step();
    }
    EXPECT_FALSE(parameters.Halted);
    EXPECT_EQ(w.Chronon, 4);
    EXPECT_EQ(view.markCleared, 0);
}

}  // namespace
}  // namespace kelvane::testing
