#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// Names the case in test listings.
void PrintTo(const ProgressCase& c, std::ostream* out) {
    *out << c.text;
}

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
            {2, 10, 2500, 2000}, 1000, 1, 30.0, "2/10 runs, 83 cycles/s, at most about 1:30 left"},
        // Runs that stopped early leave fewer cycles to come, whatever the first runs did.
        ProgressCase{
            {5, 10, 500, 500}, 1000, 1, 10.0, "5/10 runs, 50 cycles/s, at most about 1:40 left"},
        // The last run, half done, on one of two threads: half the rate.
        ProgressCase{
            {9, 10, 9500, 9000}, 1000, 2, 95.0, "9/10 runs, 100 cycles/s, at most about 0:10 left"},
        ProgressCase{
            {1, 4, 100, 100}, 100, 1, 4000.0, "1/4 runs, 0 cycles/s, at most about 3:20:00 left"},
        ProgressCase{{4, 4, 4000, 4000}, 1000, 4, 75.4, "4/4 runs, 53 cycles/s, done in 1:16"},
        ProgressCase{{0, 0, 0, 0}, 1000, 1, 0.5, "0/0 runs, 0 cycles/s, done in 0:01"}));

TEST(ProgressLine, WritesNothingWhenDisabled) {
    std::ostringstream out;
    ProgressLine line(out, ProgressStyle{ProgressStyle::Off}, 10, 1);
    line.Update({1, 3, 10, 10});
    line.Finish({3, 3, 30, 30});
    EXPECT_EQ(out.str(), "");
    ProgressLine shown(out, ProgressStyle{ProgressStyle::Terminal}, 10, 1);
    shown.Finish({3, 3, 30, 30});
    EXPECT_EQ(out.str().rfind("\r\x1b[Kkelvane-batch: 3/3 runs", 0), 0u) << out.str();
    EXPECT_EQ(out.str().back(), '\n');
}

// On a terminal narrower than the line, the line is cut short of the last column, where the
// terminal would wrap it and every update would start a new line; a width the terminal
// does not give leaves it whole. The width is asked at each update (a resized window).
TEST(ProgressLine, FitsTheTerminalsWidth) {
    const std::string whole =
        "kelvane-batch: " + ProgressLine::Text({3, 3, 30, 30}, 10, 1, 0.0);  // "done in"
    for (const int columns : {200, 40, 20, 2, 1, 0}) {
        std::ostringstream out;
        ProgressStyle style{ProgressStyle::Terminal};
        style.columns = [columns] { return columns; };
        ProgressLine line(out, style, 10, 1, [] { return ProgressLine::Clock::time_point{}; });
        line.Finish({3, 3, 30, 30});
        const std::string text = out.str();
        ASSERT_EQ(text.rfind("\r\x1b[K", 0), 0u) << text;
        const std::string shown = text.substr(4, text.size() - 5);  // without the '\n'
        if (columns <= 0 || std::cmp_less(whole.size(), columns)) {
            EXPECT_EQ(shown, whole);
        } else {
            EXPECT_LT(shown.size(), static_cast<std::size_t>(std::max(columns, 2))) << shown;
            EXPECT_EQ(shown.rfind("3/3 runs"[0], 0), 0u) << shown;
        }
    }
}

// In a log, a plain line at every multiple of the interval that an update reaches, none in
// between, and a last line at the end: a job's log shows it is alive without filling up.
TEST(ProgressLine, WritesPlainLinesAtTheLogsInterval) {
    using Clock = ProgressLine::Clock;
    const Clock::time_point start{};
    Clock::time_point now = start;
    std::ostringstream out;
    // Four runs of 100 cycles on one thread.
    ProgressLine log(out, ProgressStyle{ProgressStyle::Log, std::chrono::seconds(10)}, 100, 1,
                     [&now] { return now; });
    auto progress = [](std::int64_t runs) { return Progress{runs, 4, runs * 100, runs * 100}; };
    std::vector<std::string> lines;
    auto at = [&](int seconds, std::int64_t runs) {
        now = start + std::chrono::seconds(seconds);
        log.Update(progress(runs));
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
    log.Finish(progress(4));
    lines.push_back(out.str());
    // The text is the terminal's; only the form differs: no carriage return, no escapes.
    auto line = [&progress](std::int64_t runs, int seconds) {
        return "kelvane-batch: " + ProgressLine::Text(progress(runs), 100, 1, seconds) + '\n';
    };
    EXPECT_EQ(lines, (std::vector<std::string>{"", line(1, 10), "", line(2, 25), "", line(3, 30),
                                               line(4, 31)}));
}

}  // namespace
}  // namespace kelvane
