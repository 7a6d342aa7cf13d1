#include <gtest/gtest.h>

#include "OngoingMean.h"

namespace kelvane {
namespace {

// Two runs, one stopping at 1500 of 5000 cycles, in buckets of several cycles: every point
// is the mean of the counts the runs going in its bucket showed, and says how many runs
// those were; nothing is drawn for the stopped run after its end.
TEST(OngoingMean, AveragesOnlyTheRunsStillGoingAndSaysHowMany) {
    OngoingMean mean(100);
    for (std::int64_t k = 0; k < 5000; ++k) {
        mean.Add(k, {static_cast<std::int32_t>(k + 1), static_cast<std::int32_t>(k % 97), 3});
    }
    mean.EndRun(5000);
    for (std::int64_t k = 0; k < 1500; ++k) {
        mean.Add(k, {static_cast<std::int32_t>(k + 1), 1000, static_cast<std::int32_t>(k % 13)});
    }
    mean.EndRun(1500);
    const auto points = mean.Means(5000);
    ASSERT_LE(points.size(), 200u);
    EXPECT_EQ(points.front().firstCycle, 0);
    EXPECT_EQ(points.back().endCycle, 5000);
    for (const auto& p : points) {
        double fish = 0, sharks = 0, shown = 0;
        for (std::int64_t k = p.firstCycle; k < p.endCycle; ++k) {
            fish += static_cast<double>(k % 97);
            sharks += 3;
            ++shown;
            if (k < 1500) {
                fish += 1000;
                sharks += static_cast<double>(k % 13);
                ++shown;
            }
        }
        EXPECT_NEAR(p.fish, fish / shown, 1e-9) << p.firstCycle;
        EXPECT_NEAR(p.sharks, sharks / shown, 1e-9) << p.firstCycle;
        EXPECT_EQ(p.runsGoing, p.firstCycle < 1500 ? 2 : 1) << p.firstCycle;
        EXPECT_EQ(p.runsThroughout, p.endCycle <= 1500 ? 2 : 1) << p.firstCycle;
    }
}

// A run whose fish died out while its sharks lived on: after its end the mean is that of
// the other run alone, not one with an empty ocean made up for the stopped run; past the
// longest run there is nothing at all.
TEST(OngoingMean, InventsNoStateForARunThatStopped) {
    OngoingMean mean(100);
    const CycleCounts stopped[] = {{1, 50, 3000}, {2, 20, 3300}, {3, 0, 3400}};
    for (std::int64_t k = 0; k < 3; ++k) {
        mean.Add(k, stopped[k]);
    }
    mean.EndRun(3);
    for (std::int64_t k = 0; k < 6; ++k) {
        mean.Add(k, {static_cast<std::int32_t>(k + 1), 1000, 100});
    }
    mean.EndRun(6);
    const auto points = mean.Means(10);
    ASSERT_EQ(points.size(), 6u);
    EXPECT_DOUBLE_EQ(points[2].sharks, (3400 + 100) / 2.0);
    for (std::size_t k = 3; k < 6; ++k) {
        EXPECT_DOUBLE_EQ(points[k].fish, 1000);
        EXPECT_DOUBLE_EQ(points[k].sharks, 100);
        EXPECT_EQ(points[k].runsGoing, 1);
    }
    EXPECT_EQ(points.back().endCycle, 6);
}

}  // namespace
}  // namespace kelvane
