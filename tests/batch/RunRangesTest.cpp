/*
 * Checks the RunNumbers set and the text it gives for headings. A parameterized suite adds each
 * case's runs in ascending and then descending order and expects the same Text(4) both ways. A
 * separate test checks AreAllOf against a set with one gap.
 */
#include <gtest/gtest.h>

#include <set>

#include "RunRanges.h"

namespace kelvane {
namespace {

struct RangesCase {
    std::set<std::int64_t> runs;
    std::string text;
};

class RunRangesTest : public ::testing::TestWithParam<RangesCase> {};

TEST_P(RunRangesTest, TellsExactlyWhichRunsThereAre) {
    RunNumbers numbers;
    for (const std::int64_t run : GetParam().runs) {
        numbers.Add(run);
    }
    // With a limit of 4, the last case's six ranges are cut to the first two and the last two,
    // with the run and range counts added after them.
    EXPECT_EQ(numbers.Text(4), GetParam().text);
    // Out of order, the same.
    RunNumbers backwards;
    for (auto run = GetParam().runs.rbegin(); run != GetParam().runs.rend(); ++run) {
        backwards.Add(*run);
    }
    EXPECT_EQ(backwards.Text(4), GetParam().text);
}

// Builds runs 1 to last without those in missing, so AllBut(105, {35}) gives 104 runs in two
// ranges.
std::set<std::int64_t> AllBut(std::int64_t last, std::set<std::int64_t> missing) {
    std::set<std::int64_t> runs;
    for (std::int64_t r = 1; r <= last; ++r) {
        if (!missing.contains(r)) {
            runs.insert(r);
        }
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunRangesTest,
    ::testing::Values(RangesCase{{}, "no runs"}, RangesCase{{7}, "run 7"},
                      RangesCase{{3, 4}, "runs 3\u20134"},
                      RangesCase{AllBut(105, {35}), "runs 1\u201334, 36\u2013105"},
                      RangesCase{{1, 3, 5, 6, 7, 8, 9}, "runs 1, 3, 5\u20139"},
                      // Too many ranges for a heading: both ends, and how many there are.
                      RangesCase{{1, 3, 5, 7, 9, 11, 12},
                                 "runs 1, 3, \u2026, 9, 11\u201312 "
                                 "(7 runs in 6 ranges)"}));

TEST(RunNumbers, KnowWhetherTheyAreAllRunsOfAPlan) {
    RunNumbers numbers;
    for (std::int64_t run = 1; run <= 105; ++run) {
        // Run 35 is replaced by 106, so there are 105 numbers but neither 1..105 nor 1..106 is
        // complete until 35 is added.
        numbers.Add(run == 35 ? 106 : run);
    }
    EXPECT_FALSE(numbers.AreAllOf(105));
    EXPECT_FALSE(numbers.AreAllOf(106));
    numbers.Add(35);
    EXPECT_TRUE(numbers.AreAllOf(106));
    EXPECT_EQ(numbers.Text(), "runs 1\u2013106");
}

}  // namespace
}  // namespace kelvane
