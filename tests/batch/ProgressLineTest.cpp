#include <gtest/gtest.h>

#include <sstream>

#include "ProgressLine.h"

namespace kelvane {
namespace {

struct ProgressCase {
    std::int64_t runsDone;
    std::int64_t totalRuns;
    std::int64_t cyclesDone;
    std::int64_t cyclesPerRun;
    double seconds;
    std::string text;
};

class ProgressTextTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTextTest, ShowsRunsRateAndTimeLeft) {
    const ProgressCase& c = GetParam();
    EXPECT_EQ(ProgressLine::Text(c.runsDone, c.totalRuns, c.cyclesDone, c.cyclesPerRun, c.seconds),
              c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressTextTest,
    ::testing::Values(
        ProgressCase{0, 10, 0, 1000, 0.0, "0/10 runs, 0 cycles/s, time left not known yet"},
        // A quarter of the cycles in 30 s: 90 s to go.
        ProgressCase{2, 10, 2500, 1000, 30.0, "2/10 runs, 83 cycles/s, 1:30 left"},
        // Runs that stopped early count as done: the share of runs wins over the cycles.
        ProgressCase{5, 10, 500, 1000, 10.0, "5/10 runs, 50 cycles/s, 0:10 left"},
        ProgressCase{1, 4, 100, 100, 4000.0, "1/4 runs, 0 cycles/s, 3:20:00 left"},
        ProgressCase{4, 4, 4000, 1000, 75.4, "4/4 runs, 53 cycles/s, done in 1:15"},
        ProgressCase{0, 0, 0, 1000, 0.5, "0/0 runs, 0 cycles/s, done in 0:01"}));

TEST(ProgressLine, WritesNothingWhenDisabled) {
    std::ostringstream out;
    ProgressLine line(out, false, 3, 10);
    line.Update(1, 10);
    line.Finish(3, 30);
    EXPECT_EQ(out.str(), "");
    ProgressLine shown(out, true, 3, 10);
    shown.Finish(3, 30);
    EXPECT_EQ(out.str().rfind("\r\x1b[Kkelvane-batch: 3/3 runs", 0), 0u) << out.str();
    EXPECT_EQ(out.str().back(), '\n');
}

}  // namespace
}  // namespace kelvane
