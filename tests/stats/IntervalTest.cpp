#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
}  // namespace kelvane::stats
