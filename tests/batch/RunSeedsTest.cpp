#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "RunSeeds.h"
#include "SweepPlan.h"

namespace kelvane {
namespace {

// The derivation is a permutation: the inverse gives back every run number, for run
// numbers across the whole 32-bit range and base seeds of every kind. A map with an
// inverse cannot send two run numbers to one seed.
TEST(RunSeeds, AreAPermutationOfTheRunNumbersForEveryBaseSeed) {
    const std::vector<std::uint32_t> bases = {0, 1, 42, 2024, 0x80000000u, 0xFFFFFFFFu};
    std::vector<std::uint32_t> runs = {0,           1,           2,          3,      65535,
                                       65536,       65537,       467859,     891024, 0x7FFFFFFFu,
                                       0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (std::uint32_t r = 12345; runs.size() < 2000; r = r * 2654435761u + 1) {
        runs.push_back(r);
    }
    for (const std::uint32_t base : bases) {
        for (const std::uint32_t run : runs) {
            EXPECT_EQ(RunOfSeed(base, RunSeed(base, run)), run) << base << " " << run;
            EXPECT_EQ(RunSeed(base, RunOfSeed(base, run)), run) << base << " " << run;
        }
    }
}

// A sweep of a million replicates: with a 32-bit hash of base seed and run number about
// 120 pairs of its runs share a seed (base seed 42: runs 467859 and 891024 both got seed
// 32253010, and so identical rows). Checked on the seeds alone, without running anything.
TEST(RunSeeds, AMillionRunSweepHasNoRepeatedSeed) {
    // The plan of a sweep of a million runs, its seeds taken without running a run.
    SweepRequest request;
    request.SetValues(Parameter::FishBreed, {3, 6});
    request.runs = 500000;
    for (const std::uint32_t base : {42u, 7u}) {
        const SweepPlan plan(request, base);
        ASSERT_EQ(plan.RunCount(), 1000000);
        std::vector<std::uint32_t> seeds;
        seeds.reserve(1000000);
        for (std::int64_t run = 1; run <= plan.RunCount(); ++run) {
            seeds.push_back(plan.Run(run).seed);
        }
        // Under the former derivation these two runs of base seed 42 had one seed.
        EXPECT_NE(seeds[467859 - 1], seeds[891024 - 1]);
        std::sort(seeds.begin(), seeds.end());
        const auto repeated = std::adjacent_find(seeds.begin(), seeds.end());
        EXPECT_EQ(repeated, seeds.end()) << "base " << base << ": seed " << *repeated;
    }
}

// Neighbouring runs and neighbouring base seeds get unrelated seeds, not runs of numbers.
TEST(RunSeeds, SpreadNeighbouringRunsAndBaseSeedsApart) {
    int sameHigh = 0;
    for (std::uint32_t run = 1; run < 1000; ++run) {
        sameHigh += (RunSeed(42, run) >> 16) == (RunSeed(42, run + 1) >> 16);
        EXPECT_NE(RunSeed(42, run), RunSeed(43, run));
    }
    EXPECT_LT(sameHigh, 5);
}

}  // namespace
}  // namespace kelvane
