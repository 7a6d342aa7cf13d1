#include <gtest/gtest.h>

#include <cmath>

#include "SurvivalCurve.h"

namespace kelvane::stats {
namespace {

// Seven runs: extinctions at 2, 3, 3 and 6; cut off at 3, 5 and 8. A censored run counts as
// at risk at its own time, so the step at 3 has 6 runs at risk and the one at 6 only 2.
SurvivalCurve SevenRuns() {
    SurvivalCurve curve;
    for (const auto& [time, event] : {std::pair{6, true},
                                      {3, false},
                                      {2, true},
                                      {8, false},
                                      {3, true},
                                      {5, false},
                                      {3, true}}) {
        curve.Add(time, event);
    }
    return curve;
}

TEST(SurvivalCurveTest, StepsFollowTheProductLimit) {
    const std::vector<SurvivalCurve::Step> steps = SevenRuns().Steps();
    ASSERT_EQ(steps.size(), 3u);
    const double survival[] = {6.0 / 7, 4.0 / 7, 2.0 / 7};
    const double greenwood[] = {1.0 / 42, 1.0 / 42 + 2.0 / 24, 1.0 / 42 + 2.0 / 24 + 1.0 / 2};
    const std::int32_t times[] = {2, 3, 6};
    const std::int64_t atRisk[] = {7, 6, 2};
    for (std::size_t k = 0; k < steps.size(); ++k) {
        EXPECT_EQ(steps[k].time, times[k]);
        EXPECT_EQ(steps[k].atRisk, atRisk[k]);
        EXPECT_DOUBLE_EQ(steps[k].survival, survival[k]);
        EXPECT_DOUBLE_EQ(steps[k].standardError, survival[k] * std::sqrt(greenwood[k]));
    }
    EXPECT_EQ(SevenRuns().Median(), 6);
    const auto censored = SevenRuns().Censored();
    ASSERT_EQ(censored.size(), 3u);
    EXPECT_EQ(censored[0], (std::pair<std::int32_t, std::int64_t>{3, 1}));
}

std::vector<std::pair<std::int32_t, bool>> Staircase() {
    std::vector<std::pair<std::int32_t, bool>> runs;
    for (std::int32_t time = 10; time < 20; ++time) {
        runs.emplace_back(time, true);
    }
    runs.insert(runs.end(), 10, {40, false});
    return runs;
}

std::vector<std::pair<std::int32_t, bool>> Extinctions(
    const std::vector<std::pair<std::int32_t, int>>& runsAt) {
    std::vector<std::pair<std::int32_t, bool>> runs;
    for (const auto& [time, count] : runsAt) {
        runs.insert(runs.end(), static_cast<std::size_t>(count), {time, true});
    }
    return runs;
}

// The expected figures are R's (survival 3.5, Debian's r-cran-survival): survival_cases.R
// beside this file prints them with survfit(conf.type = "log-log") and quantile().
struct MedianCase {
    const char* name;
    std::vector<std::pair<std::int32_t, bool>> runs;
    std::optional<double> median;
    std::optional<double> low;
    std::optional<double> high;
};

// Names the case in test listings.
void PrintTo(const MedianCase& c, std::ostream* out) {
    *out << c.name;
}

class MedianTest : public ::testing::TestWithParam<MedianCase> {};

TEST_P(MedianTest, FallsToOneHalfOrStaysEmpty) {
    SurvivalCurve curve;
    for (const auto& [time, event] : GetParam().runs) {
        curve.Add(time, event);
    }
    EXPECT_EQ(curve.Median(), GetParam().median);
    const SurvivalCurve::MedianInterval limits = curve.MedianLimits();
    EXPECT_EQ(limits.low, GetParam().low);
    EXPECT_EQ(limits.high, GetParam().high);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MedianTest,
    ::testing::Values(
        MedianCase{"NoRunSawIt", {{100, false}, {100, false}, {40, false}}, {}, {}, {}},
        // Every run ends at its first chronon: the curve drops to 0 at once, where no band
        // is defined.
        MedianCase{"AllAtChrononOne", {{1, true}, {1, true}, {1, true}}, 1, {}, {}},
        MedianCase{"OneRunWithTheEvent", {{7, true}}, 7, {}, {}},
        // One half exactly until the last time seen (10), and 3/4 * 2/3, a rounding step
        // off it: the midpoint of where the curve reaches one half and the last time.
        MedianCase{"ExactlyHalf", {{4, true}, {10, false}}, 7, 4, {}},
        MedianCase{"HalfAfterTwoSteps", {{1, true}, {2, true}, {9, false}, {9, false}}, 5.5, 1, {}},
        // Twenty runs, one extinction a chronon from 10 on, the last ten cut off at 40.
        MedianCase{"Staircase", Staircase(), 29.5, 14, {}},
        // Fifty runs, every fish extinct at 14 ... 19: ties on every chronon.
        MedianCase{"TiesAllExtinct",
                   Extinctions({{14, 5}, {15, 10}, {16, 15}, {17, 10}, {18, 5}, {19, 5}}), 16, 16,
                   17},
        // The curve jumps from 0.7 to 0.3 at 16: the interval is that one chronon.
        MedianCase{"TiesJumpOverHalf",
                   Extinctions({{14, 5}, {15, 10}, {16, 20}, {17, 10}, {18, 3}, {19, 2}}), 16, 16,
                   16},
        // Censored before the first event and between events.
        MedianCase{"CensoredBetween",
                   {{1, false},
                    {3, true},
                    {5, true},
                    {5, false},
                    {6, true},
                    {8, true},
                    {9, false},
                    {12, true}},
                   8,
                   3,
                   {}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kelvane::stats
