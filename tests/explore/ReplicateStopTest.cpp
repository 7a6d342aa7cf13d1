#include <gtest/gtest.h>

#include <string>

#include "ProportionInterval.h"
#include "ReplicateStop.h"

namespace kelvane::explore {
namespace {

struct StopCase {
    std::string name;
    std::vector<bool> outcomes;  // in replicate order
    ReplicateStop rule;
    std::int64_t taken;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<bool> Repeated(std::vector<bool> pattern, std::size_t times) {
    std::vector<bool> outcomes;
    for (std::size_t k = 0; k < times; ++k) {
        outcomes.insert(outcomes.end(), pattern.begin(), pattern.end());
    }
    return outcomes;
}

class RunsTakenTest : public ::testing::TestWithParam<StopCase> {};

// Where the Wilson interval first gets narrower than the width, counted at the ends of
// batches: all or none extinct, 0 of n, is [0, z^2 / (n + z^2)], narrower than 0.1 from
// n = 35 on (34.6 exactly), so at the batch of 40; half extinct, k of 2k, is 0.202 wide
// after 90 runs and 0.192 after 100.
TEST_P(RunsTakenTest, StopsAtTheFirstBatchWhoseIntervalIsNarrowEnough) {
    const StopCase& c = GetParam();
    EXPECT_EQ(RunsTaken(c.rule, c.outcomes), c.taken);
    // The run before the stop did not satisfy the rule at its batch's end.
    if (c.taken > c.rule.batch && c.taken < c.rule.cap) {
        std::int64_t events = 0;
        for (std::int64_t k = 0; k < c.taken - c.rule.batch; ++k) {
            events += c.outcomes[static_cast<std::size_t>(k)] ? 1 : 0;
        }
        const auto before = stats::WilsonInterval(events, c.taken - c.rule.batch);
        EXPECT_GE(before.high - before.low, c.rule.width);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shares, RunsTakenTest,
    ::testing::Values(
        StopCase{"all extinct", std::vector<bool>(1000, true), {0.1, 10, 1000}, 40},
        StopCase{"none extinct", std::vector<bool>(1000, false), {0.1, 10, 1000}, 40},
        StopCase{
            "none extinct in batches of 7", std::vector<bool>(1000, false), {0.1, 7, 1000}, 35},
        StopCase{"half extinct", Repeated({true, false}, 500), {0.2, 10, 1000}, 100},
        StopCase{"half extinct, capped", Repeated({true, false}, 500), {0.01, 10, 300}, 300},
        StopCase{"cap between two batches", std::vector<bool>(1000, true), {0.1, 30, 45}, 45},
        StopCase{"fewer outcomes than it would take",
                 std::vector<bool>(25, false),
                 {0.1, 10, 1000},
                 25}));

TEST(StopsAfter, LooksOnlyAtTheEndsOfBatches) {
    const ReplicateStop rule{0.5, 10, 100};
    EXPECT_FALSE(StopsAfter(rule, 0, 9));  // narrow enough, but within a batch
    EXPECT_TRUE(StopsAfter(rule, 0, 10));
    EXPECT_FALSE(StopsAfter(rule, 0, 0));
    EXPECT_TRUE(StopsAfter(rule, 5, 100));  // the cap
}

}  // namespace
}  // namespace kelvane::explore
