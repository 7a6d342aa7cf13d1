#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Confidence.h"
#include "MeanInterval.h"
#include "ProportionInterval.h"

namespace kelvane::stats {
namespace {

TEST(ConfidenceTest, CriticalValuesAreThoseOfTheTables) {
    EXPECT_NEAR(NormalCritical(), 1.959963984540054, 1e-12);
    EXPECT_NEAR(StudentCritical(1), 12.706204736432102, 1e-9);  // tables differ past 1e-10
    EXPECT_NEAR(StudentCritical(9), 2.262157162740992, 1e-9);
    EXPECT_NEAR(StudentCritical(1000000), NormalCritical(), 1e-5);
}

struct WilsonCase {
    std::int64_t events;
    std::int64_t trials;
    double low;
    double high;
};

// Names the case in test listings.
void PrintTo(const WilsonCase& c, std::ostream* out) {
    *out << c.events << " of " << c.trials;
}

class WilsonTest : public ::testing::TestWithParam<WilsonCase> {};

// The expected limits are the score formula's, worked out apart to six digits.
TEST_P(WilsonTest, GivesTheScoreInterval) {
    const WilsonCase& c = GetParam();
    const Interval interval = WilsonInterval(c.events, c.trials);
    EXPECT_NEAR(interval.low, c.low, 5e-5);
    EXPECT_NEAR(interval.high, c.high, 5e-5);
    EXPECT_LE(0.0, interval.low);
    EXPECT_LE(interval.low, static_cast<double>(c.events) / static_cast<double>(c.trials));
    EXPECT_GE(interval.high, static_cast<double>(c.events) / static_cast<double>(c.trials));
    EXPECT_LE(interval.high, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WilsonTest,
    ::testing::Values(WilsonCase{0, 1, 0.0, 0.793450},  // one run, no event
                      WilsonCase{1, 1, 0.206549, 1.0},  // one run, the event
                      WilsonCase{0, 50, 0.0, 0.071348}, WilsonCase{50, 50, 0.928652, 1.0},
                      WilsonCase{5, 10, 0.236593, 0.763407}, WilsonCase{3, 50, 0.020615, 0.162171}),
    [](const auto& param) {
        return std::to_string(param.param.events) + "of" + std::to_string(param.param.trials);
    });

TEST(WilsonTest, EndsAreExact) {
    for (const std::int64_t n : {1, 2, 7, 1000}) {
        EXPECT_EQ(WilsonInterval(0, n).low, 0.0) << n;
        EXPECT_EQ(WilsonInterval(n, n).high, 1.0) << n;
    }
}

TEST(StudentIntervalTest, FewerThanTwoValuesHaveNoSpread) {
    Moments values;
    EXPECT_FALSE(StudentInterval(values));
    values.Add(7.5);
    EXPECT_FALSE(StudentInterval(values));
    EXPECT_EQ(values.Mean(), 7.5);
    values.Add(7.5);
    const auto constant = StudentInterval(values);
    ASSERT_TRUE(constant);
    EXPECT_EQ(constant->sd, 0.0);
    EXPECT_EQ(constant->low, 7.5);
    EXPECT_EQ(constant->high, 7.5);
}

TEST(StudentIntervalTest, LargeCloseValuesKeepTheirSpread) {
    // A naive sum of squares loses these digits; the settled means of fish are of this kind.
    Moments values;
    for (const double v : {1e9 + 4, 1e9 + 7, 1e9 + 13, 1e9 + 16}) {
        values.Add(v);
    }
    const auto estimate = StudentInterval(values);
    ASSERT_TRUE(estimate);
    EXPECT_DOUBLE_EQ(estimate->mean, 1e9 + 10);
    EXPECT_NEAR(estimate->sd, std::sqrt(30.0), 1e-6);
    const double half = StudentCritical(3) * std::sqrt(30.0) / 2;
    EXPECT_NEAR(estimate->low, 1e9 + 10 - half, 1e-6);
    EXPECT_NEAR(estimate->high, 1e9 + 10 + half, 1e-6);
}

// Runs that all showed as many values: the pooled interval is the Student-t interval of the
// runs' means, to the last digits, also for large close values.
TEST(PooledIntervalTest, EqualRunsGiveTheIntervalOfTheirMeans) {
    for (const double base : {0.0, 1e9}) {
        Moments means;
        PooledMoments pooled;
        for (const double mean : {4.0, 7.0, 13.0, 16.0, 9.5}) {
            means.Add(base + mean);
            pooled.Add(25 * (base + mean), 25);
        }
        const auto expected = StudentInterval(means);
        const auto got = PooledInterval(pooled);
        ASSERT_TRUE(expected && got);
        EXPECT_NEAR(got->mean, expected->mean, 1e-6) << base;
        EXPECT_NEAR(got->sd, expected->sd, 1e-6) << base;
        EXPECT_NEAR(got->low, expected->low, 1e-6) << base;
        EXPECT_NEAR(got->high, expected->high, 1e-6) << base;
    }
}

// Runs of unequal length: the centre is the pooled mean (every value weighs the same) and
// the spread the ratio estimator's, worked out here from the values themselves.
TEST(PooledIntervalTest, UnequalRunsArePooledAndEachIsOneCluster) {
    const std::vector<std::vector<double>> runs = {
        {10, 12, 14, 16}, {20, 22}, {5}, {30, 31, 29, 30, 30}};
    PooledMoments pooled;
    double total = 0, count = 0;
    for (const auto& run : runs) {
        double sum = 0;
        for (const double v : run) {
            sum += v;
        }
        pooled.Add(sum, static_cast<std::int64_t>(run.size()));
        total += sum;
        count += static_cast<double>(run.size());
    }
    pooled.Add(0, 0);  // a run with nothing in the bucket is not one of its runs
    const double mean = total / count;
    double deviations = 0;
    for (const auto& run : runs) {
        double sum = 0;
        for (const double v : run) {
            sum += v;
        }
        deviations += std::pow(sum - mean * static_cast<double>(run.size()), 2);
    }
    const double half = StudentCritical(3) * std::sqrt(4.0 / 3.0 * deviations) / count;
    const auto got = PooledInterval(pooled);
    ASSERT_TRUE(got);
    EXPECT_EQ(pooled.Runs(), 4);
    EXPECT_NEAR(got->mean, mean, 1e-12);
    EXPECT_NEAR(got->low, mean - half, 1e-9);
    EXPECT_NEAR(got->high, mean + half, 1e-9);
    PooledMoments one;
    one.Add(12, 3);
    EXPECT_FALSE(PooledInterval(one));
    EXPECT_EQ(one.Mean(), 4.0);
}

}  // namespace
}  // namespace kelvane::stats
