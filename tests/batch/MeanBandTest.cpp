#include <gtest/gtest.h>

#include <cmath>

#include "MeanBand.h"
#include "OngoingMean.h"

namespace kelvane {
namespace {

// Three runs of a 600-cycle horizon in buckets of several cycles; one stops at 250 and one
// at 400 (say, the fish died out while the sharks lived on). In every bucket the band is
// around the mean line's point, over the runs that line averages there, and it ends where
// fewer than two runs go on.
TEST(MeanBand, FollowsTheMeanOfTheRunsStillGoing) {
    const std::int64_t horizon = 600;
    MeanBand band(horizon, 100);
    OngoingMean mean(100);
    const std::int64_t lengths[] = {600, 250, 400};
    for (int r = 0; r < 3; ++r) {
        for (std::int64_t k = 0; k < lengths[r]; ++k) {
            const CycleCounts counts{static_cast<std::int32_t>(k + 1),
                                     static_cast<std::int32_t>(1000 + 300 * r + k % 7),
                                     static_cast<std::int32_t>(r == 1 ? 3000 : 100 + r + k % 5)};
            band.Add(k, counts);
            mean.Add(k, counts);
        }
        band.EndRun(lengths[r]);
        mean.EndRun(lengths[r]);
    }
    const auto intervals = band.Intervals();
    const auto points = mean.Means(horizon);
    ASSERT_FALSE(intervals.empty());
    EXPECT_EQ(intervals.front().firstCycle, 0);
    EXPECT_GE(intervals.back().endCycle, 400);  // two runs go until 400
    EXPECT_LT(intervals.back().firstCycle, 400);
    ASSERT_LE(intervals.size(), points.size());
    for (std::size_t k = 0; k < intervals.size(); ++k) {
        const auto& b = intervals[k];
        const auto& p = points[k];
        ASSERT_EQ(b.firstCycle, p.firstCycle);
        ASSERT_EQ(b.endCycle, p.endCycle);
        EXPECT_EQ(b.runs, p.runsGoing) << b.firstCycle;
        EXPECT_NEAR((b.fishLow + b.fishHigh) / 2, p.fish, 1e-9) << b.firstCycle;
        EXPECT_NEAR((b.sharksLow + b.sharksHigh) / 2, p.sharks, 1e-9) << b.firstCycle;
        EXPECT_LT(b.fishLow, b.fishHigh) << b.firstCycle;
    }
    // Past 250 only runs 1 and 3 count: a band of their sharks (about 100), not one pulled
    // towards the 3000 of the run that stopped, nor towards an empty ocean made up for it.
    for (const auto& b : intervals) {
        if (b.firstCycle >= 250) {
            EXPECT_EQ(b.runs, 2);
            EXPECT_LT(b.sharksHigh, 200) << b.firstCycle;
            EXPECT_GT(b.sharksLow, 0) << b.firstCycle;
        }
    }
}

// A run longer than the horizon it was made for gives the band up rather than draw it on
// buckets that no longer fit the line.
TEST(MeanBand, IsGivenUpForARunPastItsHorizon) {
    MeanBand band(10, 100);
    for (int r = 0; r < 2; ++r) {
        for (std::int64_t k = 0; k < 10; ++k) {
            band.Add(k, {static_cast<std::int32_t>(k + 1), 10 + r, 5});
        }
        band.EndRun(10);
    }
    EXPECT_EQ(band.Intervals().size(), 10u);
    band.Add(10, {11, 1, 1});
    band.EndRun(11);
    EXPECT_FALSE(band.Covers());
    EXPECT_TRUE(band.Intervals().empty());
}

}  // namespace
}  // namespace kelvane
