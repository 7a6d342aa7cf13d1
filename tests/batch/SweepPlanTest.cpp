/*
 * Checks the batch sweep's planning pieces: ParseValueList turning text into bounded values,
 * RunSeed's fixed outputs, and SweepPlan numbering runs over the combinations of a BatchRequest
 * and dividing them into shards. The plan numbers runs from 1, with the replicate varying fastest.
 * A run's seed is RunSeed of the base seed and the run's number, except in a plan that is not a
 * sweep. Shards take every count-th run in order. When replicates stop early (runsUntil), a shard
 * instead holds whole combinations, so each combination's replicates stay together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "BatchOptions.h"
#include "SweepPlan.h"

namespace kelvane {
namespace {

// One table row. When values is empty the text must be refused, and problem only has to appear
// somewhere inside the reason given.
struct ListCase {
    std::string text;
    std::vector<std::int64_t> values;  // empty: the text is refused
    std::string problem;               // part of the reason when refused
};

// Names the case in test listings.
void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.text;
}

class ValueListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ValueListTest, ReadsValuesListsAndRangesWithinTheBounds) {
    const ListCase& c = GetParam();
    std::string problem;
    // The bounds 2 and 255 are inclusive. That is why "1" and "2,300" are refused, and why
    // "2:255:253" yields 2 and 255: 2 + 253 = 255, and the next step would pass the end.
    const auto values = ParseValueList(c.text, 2, 255, problem);
    if (c.values.empty()) {
        EXPECT_FALSE(values.has_value()) << c.text;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    } else {
        ASSERT_TRUE(values.has_value()) << c.text << ": " << problem;
        EXPECT_EQ(*values, c.values) << c.text;
    }
}

// Lists keep their order and their duplicates. A range from:to:step stops at the last value not
// past to, so 8:15:2 ends at 14. An empty piece, a missing range end or a leading space is
// refused, a range with from above to is empty, and a step of zero or below is refused. The
// huge-step case expects only 2, so the next value must be judged past the end without wrapping.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueListTest,
    ::testing::Values(
        ListCase{"6", {6}, ""}, ListCase{"3,4,5", {3, 4, 5}, ""}, ListCase{"5,3,5", {5, 3, 5}, ""},
        ListCase{"2:8", {2, 3, 4, 5, 6, 7, 8}, ""}, ListCase{"8:16:2", {8, 10, 12, 14, 16}, ""},
        ListCase{"8:15:2", {8, 10, 12, 14}, ""},  // the end is not a step
        ListCase{"7:7", {7}, ""}, ListCase{"7:7:100", {7}, ""},
        ListCase{"2,10:20:5,255", {2, 10, 15, 20, 255}, ""}, ListCase{"2:255:253", {2, 255}, ""},
        ListCase{"2:5:9223372036854775807", {2}, ""},  // a step that would overflow
        ListCase{"", {}, "missing"}, ListCase{"3,", {}, "missing"}, ListCase{",3", {}, "missing"},
        ListCase{"3,,4", {}, "missing"}, ListCase{"x", {}, "not a whole number"},
        ListCase{"3.5", {}, "not a whole number"}, ListCase{"3-5", {}, "not a whole number"},
        ListCase{" 3", {}, "not a whole number"}, ListCase{"8:", {}, "missing"},
        ListCase{":8", {}, "missing"}, ListCase{"16:8", {}, "empty"},
        ListCase{"8:16:0", {}, "step"}, ListCase{"16:8:-2", {}, "step"},
        ListCase{"1:4:1:1", {}, "from:to"}, ListCase{"1", {}, "out of range"},
        ListCase{"250:256", {}, "out of range"}, ListCase{"2,300", {}, "out of range"}));

// Covers base 0, the largest base and a large run number; the expected seeds are fixed outputs,
// not derived here.
TEST(RunSeed, IsPinnedForGood) {
    // Changing these breaks every recorded sweep: its base seed and options must re-make
    // its rows. (The derivation is a keyed permutation, see RunSeeds.h.)
    struct Pinned {
        std::uint32_t base;
        std::uint32_t run;
        std::uint32_t seed;
    };
    for (const Pinned& p :
         {Pinned{1, 1, 1717461993u}, Pinned{1, 2, 1320885907u}, Pinned{0, 1, 3675171235u},
          Pinned{0, 2, 1982965251u}, Pinned{4294967295u, 1, 124931822u},
          Pinned{5, 2147483647u, 1531372281u}, Pinned{12345, 7, 1372076157u}}) {
        EXPECT_EQ(RunSeed(p.base, p.run), p.seed) << p.base << " " << p.run;
    }
}

// 2 x 3 x 2 = 12 combinations with 2 replicates each give 24 runs; noStop appears as
// stopAtExtinction false in every planned run.
BatchRequest TwelveCombinations() {
    BatchRequest r;
    r.SetValues(Parameter::FishPercent, {40, 50});
    r.SetValues(Parameter::SharkBreed, {8, 10, 12});
    r.SetValues(Parameter::Variant2, {0, 1});
    r.runs = 2;
    r.chronons = 77;
    r.noStop = true;
    return r;
}

TEST(SweepPlan, NumbersRunsWithTheReplicateFastestAndTheFirstParameterSlowest) {
    const SweepPlan plan(TwelveCombinations(), 9);
    ASSERT_EQ(plan.CombinationCount(), 12);
    ASSERT_EQ(plan.RunCount(), 24);
    EXPECT_TRUE(plan.IsSweep());
    struct Expected {
        std::int64_t number;
        std::int32_t fishPercent;
        std::int32_t sharkBreed;
        bool variant2;
    };
    // With two replicates, run n belongs to combination (n - 1) / 2, and Variant2 varies fastest
    // among the parameters. Run 3 is combination 1 (40, 8, true), run 5 is combination 2 (40, 10,
    // false), and run 13 is combination 6, the first with fish percent 50.
    for (const Expected& e :
         {Expected{1, 40, 8, false}, Expected{2, 40, 8, false}, Expected{3, 40, 8, true},
          Expected{5, 40, 10, false}, Expected{12, 40, 12, true}, Expected{13, 50, 8, false},
          Expected{24, 50, 12, true}}) {
        const PlannedRun run = plan.Run(e.number);
        EXPECT_EQ(run.settings.fishPercent, e.fishPercent) << e.number;
        EXPECT_EQ(run.settings.sharkBreed, e.sharkBreed) << e.number;
        EXPECT_EQ(run.settings.variant2, e.variant2) << e.number;
        // Shark percent is not set by this request, so every run carries 3.
        EXPECT_EQ(run.settings.sharkPercent, 3);
        EXPECT_EQ(run.settings.chronons, 77);
        EXPECT_FALSE(run.settings.stopAtExtinction);
        EXPECT_EQ(run.combination, (e.number - 1) / 2);
        // Each run's seed is RunSeed of base seed 9 and its own number, so the two replicates of
        // one combination get different seeds.
        EXPECT_EQ(run.seed, RunSeed(9, static_cast<std::uint32_t>(e.number)));
    }
    std::set<std::uint32_t> seeds;
    for (std::int64_t n = 1; n <= plan.RunCount(); ++n) {
        seeds.insert(plan.Run(n).seed);
    }
    EXPECT_EQ(seeds.size(), 24u) << "replicates must not share a seed";
}

TEST(SweepPlan, ASingleRunKeepsTheBaseSeed) {
    BatchRequest r;
    r.SetValues(Parameter::FishBreed, {7});
    const SweepPlan plan(r, 12345);
    EXPECT_FALSE(plan.IsSweep());
    // A plan that is not a sweep uses the base seed itself rather than RunSeed(12345, 1).
    EXPECT_EQ(plan.Run(1).seed, 12345u);
    EXPECT_EQ(plan.Run(1).settings.fishBreed, 7);
}

TEST(SweepPlan, ShardsPartitionTheRunsInOrder) {
    // The shard counts include 1, 24 (one run each) and 30, where shards 25 to 30 get no run at
    // all.
    for (const std::int64_t count : {1, 2, 5, 24, 30}) {
        std::vector<std::int64_t> seen;
        for (std::int64_t index = 1; index <= count; ++index) {
            BatchRequest r = TwelveCombinations();
            r.shard = ShardChoice{index, count};
            const SweepPlan plan(r, 9);
            for (std::int64_t k = 0; k < plan.ShardRunCount(); ++k) {
                const std::int64_t number = plan.ShardRun(k);
                // Runs are dealt round-robin: with 5 shards, shard 2 gets runs 2, 7, 12, 17 and
                // 22.
                EXPECT_EQ((number - 1) % count, index - 1);
                if (k > 0) {
                    EXPECT_GT(number, plan.ShardRun(k - 1));
                }
                seen.push_back(number);
            }
        }
        // Sorted and compared with 1 .. 24, the shards together must hold every run exactly once.
        std::sort(seen.begin(), seen.end());
        std::vector<std::int64_t> all(24);
        std::iota(all.begin(), all.end(), 1);
        EXPECT_EQ(seen, all) << count << " shards";
    }
}

// Replicates that stop early: every run of a combination in one shard, in run order, the
// shards together every run once; for a grid and for a design whose rows have their own
// replicates.
TEST(SweepPlan, ShardsOfReplicatesUntilSureHoldWholeCombinations) {
    BatchRequest design;
    design.runs = 4;
    // Five design rows with FishBreed 3 to 7, each with its own replicate count, one of them 0,
    // beside the request's 4.
    for (const std::int64_t runs : {3, 0, 5, 2, 1}) {
        DesignRow row;
        row.values[static_cast<std::size_t>(Parameter::FishBreed)] =
            static_cast<std::int32_t>(3 + design.design.size());
        row.runs = runs;
        design.design.push_back(row);
    }
    for (BatchRequest r : {TwelveCombinations(), design}) {
        // With runsUntil set, a shard is chosen by combination rather than by run: combination c
        // goes to shard c % count + 1.
        r.runsUntil = 0.1;
        for (const std::int64_t count : {1, 2, 3, 7}) {
            std::vector<std::int64_t> seen;
            for (std::int64_t index = 1; index <= count; ++index) {
                r.shard = ShardChoice{index, count};
                const SweepPlan plan(r, 9);
                for (std::int64_t k = 0; k < plan.ShardRunCount(); ++k) {
                    const PlannedRun run = plan.Run(plan.ShardRun(k));
                    EXPECT_EQ(run.combination % count, index - 1);
                    // The replicates of a combination occupy consecutive run numbers starting at
                    // FirstRun, so the run number and the replicate must agree.
                    EXPECT_EQ(run.number, plan.FirstRun(run.combination) + run.replicate);
                    EXPECT_LT(run.replicate, plan.Replicates(run.combination));
                    if (k > 0) {
                        EXPECT_GT(run.number, plan.ShardRun(k - 1));
                    }
                    seen.push_back(run.number);
                }
            }
            // The unsharded plan gives the total that the shards must cover together.
            const SweepPlan whole(r, 9);
            std::sort(seen.begin(), seen.end());
            std::vector<std::int64_t> all(static_cast<std::size_t>(whole.RunCount()));
            std::iota(all.begin(), all.end(), 1);
            EXPECT_EQ(seen, all) << count << " shards";
        }
    }
}

}  // namespace
}  // namespace kelvane
