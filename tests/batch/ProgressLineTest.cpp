#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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
    ProgressLine line(out, ProgressStyle{ProgressStyle::Off}, 3, 10);
    line.Update(1, 10);
    line.Finish(3, 30);
    EXPECT_EQ(out.str(), "");
    ProgressLine shown(out, ProgressStyle{ProgressStyle::Terminal}, 3, 10);
    shown.Finish(3, 30);
    EXPECT_EQ(out.str().rfind("\r\x1b[Kkelvane-batch: 3/3 runs", 0), 0u) << out.str();
    EXPECT_EQ(out.str().back(), '\n');
}

// In a log, a plain line at every multiple of the interval that an update reaches, none in
// between, and a last line at the end: a job's log shows it is alive without filling up.
TEST(ProgressLine, WritesPlainLinesAtTheLogsInterval) {
    using Clock = ProgressLine::Clock;
    const Clock::time_point start{};
    Clock::time_point now = start;
    std::ostringstream out;
    ProgressLine log(out, ProgressStyle{ProgressStyle::Log, std::chrono::seconds(10)}, 4, 100,
                     [&now] { return now; });
    std::vector<std::string> lines;
    auto at = [&](int seconds, std::int64_t runs) {
        now = start + std::chrono::seconds(seconds);
        log.Update(runs, runs * 100);
        lines.push_back(out.str());
        out.str("");
    };
    at(5, 0);
    at(10, 1);
    at(12, 1);
    at(25, 2);  // late: the next line is still due at 30, not at 35
    at(29, 2);
    at(30, 3);
    now = start + std::chrono::seconds(31);
    log.Finish(4, 400);
    lines.push_back(out.str());
    // The text is the terminal's; only the form differs: no carriage return, no escapes.
    auto line = [](std::int64_t runs, int seconds) {
        return "kelvane-batch: " + ProgressLine::Text(runs, 4, runs * 100, 100, seconds) + '\n';
    };
    EXPECT_EQ(lines, (std::vector<std::string>{"", line(1, 10), "", line(2, 25), "", line(3, 30),
                                               line(4, 31)}));
}

}  // namespace
}  // namespace kelvane
