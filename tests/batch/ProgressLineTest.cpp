#include <gtest/gtest.h>

#include <sstream>

#include "ProgressLine.h"

namespace kelvane {
namespace {

struct ProgressCase {
    Progress progress;
    std::int64_t cyclesPerRun;
    unsigned threads;
    double seconds;
    std::string text;
};

class ProgressTextTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTextTest, ShowsRunsRateAndABoundOnTheTimeLeft) {
    const ProgressCase& c = GetParam();
    EXPECT_EQ(ProgressLine::Text(c.progress, c.cyclesPerRun, c.threads, c.seconds), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressTextTest,
    ::testing::Values(
        ProgressCase{{0, 10, 0, 0}, 1000, 1, 0.0, "0/10 runs, 0 cycles/s, time left not known yet"},
        // 7500 cycles still possible (8 runs to go, 500 cycles of the ninth done) at 83 1/3
        // cycles a second.
        ProgressCase{
            {2, 10, 2500, 2000}, 1000, 1, 30.0, "2/10 runs, 83 cycles/s, at most 1:30 left"},
        // Runs that stopped early leave fewer cycles to come, whatever the first runs did.
        ProgressCase{{5, 10, 500, 500}, 1000, 1, 10.0, "5/10 runs, 50 cycles/s, at most 1:40 left"},
        // The last run, half done, on one of two threads: half the rate.
        ProgressCase{
            {9, 10, 9500, 9000}, 1000, 2, 95.0, "9/10 runs, 100 cycles/s, at most 0:10 left"},
        ProgressCase{
            {1, 4, 100, 100}, 100, 1, 4000.0, "1/4 runs, 0 cycles/s, at most 3:20:00 left"},
        ProgressCase{{4, 4, 4000, 4000}, 1000, 4, 75.4, "4/4 runs, 53 cycles/s, done in 1:16"},
        ProgressCase{{0, 0, 0, 0}, 1000, 1, 0.5, "0/0 runs, 0 cycles/s, done in 0:01"}));

TEST(ProgressLine, WritesNothingWhenDisabled) {
    std::ostringstream out;
    ProgressLine line(out, false, 10, 1);
    line.Update({1, 3, 10, 10});
    line.Finish({3, 3, 30, 30});
    EXPECT_EQ(out.str(), "");
    ProgressLine shown(out, true, 10, 1);
    shown.Finish({3, 3, 30, 30});
    EXPECT_EQ(out.str().rfind("\r\x1b[Kkelvane-batch: 3/3 runs", 0), 0u) << out.str();
    EXPECT_EQ(out.str().back(), '\n');
}

}  // namespace
}  // namespace kelvane
