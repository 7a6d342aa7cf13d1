#include <gtest/gtest.h>

#include "BatchRun.h"
#include "RunSummary.h"
#include "SweepCsv.h"

namespace kelvane {
namespace {

struct EndCase {
    const char* name;
    BatchSettings settings;
    RunEnd end;
    std::int32_t endChronon;  // -1: not pinned, only checked against the counts
    bool stopsEarly;
};

// Names the case in test listings.
void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

BatchSettings Settings(std::int32_t fishPercent, std::int32_t sharkPercent, std::int32_t fasting,
                       std::int64_t chronons) {
    BatchSettings s;
    s.fishPercent = fishPercent;
    s.sharkPercent = sharkPercent;
    s.fasting = fasting;
    s.chronons = chronons;
    return s;
}

class RunEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(RunEndTest, TellsHowTheRunEnded) {
    const EndCase& c = GetParam();
    RunSummary summary;
    std::vector<CycleCounts> counts;
    const std::int64_t cycles = RunOcean(c.settings, 3, [&](const CycleCounts& k) {
        summary.Add(k);
        counts.push_back(k);
    });
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(summary.End(), c.end) << RunEndText(summary.End());
    EXPECT_EQ(summary.Cycles(), cycles);
    EXPECT_EQ(cycles < c.settings.chronons, c.stopsEarly) << cycles;
    if (c.endChronon >= 0) {
        EXPECT_EQ(summary.EndChronon(), c.endChronon);
    }
    // The end chronon is the first one that shows the event.
    const auto shows = [&c](const CycleCounts& k) {
        switch (c.end) {
            case RunEnd::FishExtinct:
                return k.fish == 0;
            case RunEnd::FieldFullOfFish:
                return k.fish == LiveCellCount();
            case RunEnd::SharksExtinct:
                return k.sharks == 0;
            case RunEnd::RanOut:
                return false;
        }
        return false;
    };
    const auto first = std::find_if(counts.begin(), counts.end(), shows);
    if (c.end == RunEnd::RanOut) {
        EXPECT_EQ(first, counts.end());
        EXPECT_EQ(summary.EndChronon(), counts.back().chronon);
    } else {
        ASSERT_NE(first, counts.end());
        EXPECT_EQ(summary.EndChronon(), first->chronon);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunEndTest,
    ::testing::Values(
        // Sharks on most of the field eat every fish; the extinction rule stops the run.
        EndCase{"FishExtinct", Settings(1, 60, 3, 500), RunEnd::FishExtinct, -1, true},
        // Fish on every cell leave no room for a shark: full at once, and stopped there.
        EndCase{"FieldFull", Settings(100, 3, 3, 50), RunEnd::FieldFullOfFish, 1, true},
        // Sharks that starve after one chronon without food die out first; the fish then
        // fill the field and that stops the run.
        EndCase{"SharksExtinct", Settings(50, 3, 1, 400), RunEnd::SharksExtinct, 2, true},
        EndCase{"RanOut", Settings(50, 3, 3, 20), RunEnd::RanOut, 20, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RunSummary, StatisticsLeaveOutTheSettlingCycles) {
    RunSummary summary;
    for (std::int32_t chronon = 1; chronon <= 104; ++chronon) {
        // Extremes in the settling cycles must not count.
        const std::int32_t fish = chronon <= 100 ? (chronon == 50 ? 5000 : 1) : 100 + chronon;
        summary.Add({chronon, fish, chronon <= 100 ? 9999 : 7});
    }
    ASSERT_TRUE(summary.Fish().has_value());
    EXPECT_EQ(summary.Fish()->min, 201);
    EXPECT_EQ(summary.Fish()->max, 204);
    EXPECT_DOUBLE_EQ(summary.Fish()->mean, 202.5);
    EXPECT_EQ(summary.Sharks()->min, 7);
    EXPECT_EQ(summary.Sharks()->max, 7);
    EXPECT_EQ(summary.End(), RunEnd::RanOut);
    EXPECT_EQ(summary.EndChronon(), 104);

    RunSummary shortRun;
    shortRun.Add({1, 10, 10});
    EXPECT_FALSE(shortRun.Fish().has_value());
    PlannedRun run;
    run.number = 3;
    run.seed = 77;
    EXPECT_EQ(SweepCsv::SummaryRow(run, shortRun), "3,77,50,3,6,12,3,0,1,ran out,1,,,,,,\n");
    EXPECT_EQ(SweepCsv::SummaryRow(run, summary),
              "3,77,50,3,6,12,3,0,104,ran out,104,201,204,202.50,7,7,7.00\n");
}

}  // namespace
}  // namespace kelvane
