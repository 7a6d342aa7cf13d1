#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "Oscillation.h"

namespace kelvane::stats {
namespace {

// A cycle of `period` chronons around a line, rounded to whole animals as counts are.
std::vector<std::int32_t> Cycle(std::size_t length, double period, double level, double swing,
                                double shift = 0, double slope = 0) {
    std::vector<std::int32_t> counts(length);
    for (std::size_t t = 0; t < length; ++t) {
        const double phase = 2 * std::numbers::pi * (static_cast<double>(t) - shift) / period;
        counts[t] = static_cast<std::int32_t>(
            std::lround(level + slope * static_cast<double>(t) + swing * std::sin(phase)));
    }
    return counts;
}

TEST(OscillationTest, FindsPeriodSwingAndLagOfACycle) {
    // Fish swing 2 x 300 around a slow decline; the sharks follow 12 chronons later.
    const std::vector<std::int32_t> fish = Cycle(1000, 50, 2000, 300, 0, -0.4);
    const std::vector<std::int32_t> sharks = Cycle(1000, 50, 400, 80, 12);
    const Oscillation o = AnalyseOscillation(fish, sharks);
    ASSERT_TRUE(o.period);
    // The padded grid has periods 4096 / k: 49.95 is the one next to 50.
    EXPECT_NEAR(*o.period, 4096.0 / 82, 1e-9);
    ASSERT_TRUE(o.amplitude);
    // Each window holds a crest and a trough of the declining line: 600 and a little slope.
    EXPECT_NEAR(*o.amplitude, 600, 12);
    EXPECT_EQ(o.lag, 12);
    // Sharks ahead of the fish give a negative lag.
    EXPECT_EQ(AnalyseOscillation(fish, Cycle(1000, 50, 400, 80, -7)).lag, -7);
}

struct QuietCase {
    const char* name;
    std::vector<std::int32_t> fish;
    std::vector<std::int32_t> sharks;
    bool period;
    bool lag;
};

// Names the case in test listings.
void PrintTo(const QuietCase& c, std::ostream* out) {
    *out << c.name;
}

class QuietSeriesTest : public ::testing::TestWithParam<QuietCase> {};

TEST_P(QuietSeriesTest, GivesOnlyWhatTheSeriesShows) {
    const Oscillation o = AnalyseOscillation(GetParam().fish, GetParam().sharks);
    EXPECT_EQ(o.period.has_value(), GetParam().period);
    EXPECT_EQ(o.amplitude.has_value(), GetParam().period);
    EXPECT_EQ(o.lag.has_value(), GetParam().lag);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuietSeriesTest,
    ::testing::Values(QuietCase{"NoCycles", {}, {}, false, false},
                      QuietCase{"ThreeCycles", {5, 9, 5}, {1, 2, 1}, false, false},
                      QuietCase{"ConstantFish", std::vector<std::int32_t>(500, 5184),
                                std::vector<std::int32_t>(500, 0), false, false},
                      QuietCase{"StraightLine", Cycle(500, 50, 100, 0, 0, 3), Cycle(500, 50, 10, 5),
                                false, false},
                      // One and a half cycles of 50 in 75 chronons: not two.
                      QuietCase{"ShorterThanTwoCycles", Cycle(75, 50, 900, 100),
                                Cycle(75, 50, 90, 10), false, false},
                      QuietCase{"SharksGone", Cycle(400, 40, 900, 100),
                                std::vector<std::int32_t>(400, 0), true, false}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kelvane::stats
