#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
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

template <typename Outcome>
std::vector<Outcome> Repeated(std::vector<Outcome> pattern, std::size_t times) {
    std::vector<Outcome> outcomes;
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
        StopCase{"half extinct", Repeated<bool>({true, false}, 500), {0.2, 10, 1000}, 100},
        StopCase{"half extinct, capped", Repeated<bool>({true, false}, 500), {0.01, 10, 300}, 300},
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

// The stop a sweep runs, fed runs' endings: a share's interval is the same Wilson interval
// as above, and a mean's is Student's, which does not exist before two runs with a mean.
struct OutcomeCase {
    std::string name;
    std::string outcome;
    std::vector<stats::RunEnding> endings;  // in replicate order
    double width;
    std::int64_t taken;
};

void PrintTo(const OutcomeCase& c, std::ostream* out) {
    *out << c.name;
}

stats::RunEnding Ending(stats::RunEvent event, std::optional<double> fishMean) {
    return {event, 50, 50, fishMean, std::nullopt};
}

class CombinationStopTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(CombinationStopTest, StopsWhereTheOutcomesIntervalFirstGetsNarrowEnough) {
    const OutcomeCase& c = GetParam();
    CombinationStop stop({c.width, 10, 1000}, c.outcome);
    stop.Begin(static_cast<std::int64_t>(c.endings.size()));
    std::int64_t taken = 0;
    for (const stats::RunEnding& ending : c.endings) {
        ++taken;
        if (stop.Add(ending)) {
            break;
        }
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_TRUE(stop.Stopped());
    EXPECT_EQ(static_cast<std::int64_t>(stop.Endings().size()), taken);
}

const auto kExtinct = Ending(stats::RunEvent::FishExtinct, std::nullopt);
const auto kCoexisting = Ending(stats::RunEvent::RanOut, 400.0);

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CombinationStopTest,
    ::testing::Values(
        OutcomeCase{"all extinct", "fish_extinct", Repeated<stats::RunEnding>({kExtinct}, 100), 0.1,
                    40},
        OutcomeCase{"none extinct", "fish_extinct", Repeated<stats::RunEnding>({kCoexisting}, 100),
                    0.1, 40},
        OutcomeCase{"half extinct", "fish_extinct",
                    Repeated<stats::RunEnding>({kExtinct, kCoexisting}, 100), 0.2, 100},
        // Only the runs that ran out share the coexisting event: the other column's interval.
        OutcomeCase{"none ran out", "ran_out", Repeated<stats::RunEnding>({kExtinct}, 100), 0.1,
                    40},
        // Equal means: the interval is a point from two runs on, and the first batch ends it.
        OutcomeCase{"equal means", "fish_mean", Repeated<stats::RunEnding>({kCoexisting}, 100), 0.1,
                    10},
        // Means 300 and 500 alternating: the interval's width 2 t sd / sqrt(n) is 151 after 10
        // runs and 96 after 20.
        OutcomeCase{"spread means", "fish_mean",
                    Repeated<stats::RunEnding>({Ending(stats::RunEvent::RanOut, 300.0),
                                                Ending(stats::RunEvent::RanOut, 500.0)},
                                               100),
                    100, 20},
        // No run had a settled mean: there is no interval, and the cap ends it.
        OutcomeCase{"no means", "fish_mean", Repeated<stats::RunEnding>({kExtinct}, 30), 0.1, 30}));

TEST(StopOutcomes, AreTheStatisticsColumnsWithAnInterval) {
    const std::vector<std::string> outcomes = StopOutcomes();
    for (const std::string name : {"fish_extinct", "ran_out", "fish_mean", "sharks_mean_coexisting",
                                   "fish_survival_median"}) {
        EXPECT_NE(std::find(outcomes.begin(), outcomes.end(), name), outcomes.end()) << name;
    }
    for (const std::string name : {"runs", "fish_extinct_low", "period", "fish_sd"}) {
        EXPECT_EQ(std::find(outcomes.begin(), outcomes.end(), name), outcomes.end()) << name;
    }
    EXPECT_THROW(CombinationStop({}, "period"), std::invalid_argument);
}

}  // namespace
}  // namespace kelvane::explore
