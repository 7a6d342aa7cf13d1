#include <gtest/gtest.h>

#include "CommandFixture.h"

namespace kelvane {
namespace {

using StatsCommandTest = CommandTest;

// The statistics' columns are checked against independent implementations by the
// stats tests; here: where the file goes (what is refused is with the plot's refusals).
TEST_F(StatsCommandTest, ASweepAndItsStoredFilesGiveOneRowPerCombination) {
    ASSERT_EQ(Run(With(kSweep, {"-o", "DIR/t.csv", "--summary", "DIR/s.csv", "--stats",
                                "DIR/st.csv", "--threads", "2"}))
                  .exit,
              0);
    const std::string live = Read("st.csv");
    std::istringstream lines(live);
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header.rfind("fish_percent,shark_percent,fish_breed,shark_breed,fasting,variant2,"
                           "runs,fish_extinct,fish_extinct_low,fish_extinct_high,",
                           0),
              0u)
        << header;
    EXPECT_EQ(std::count(live.begin(), live.end(), '\n'), 1 + 2 * 2 * 2);  // 8 combinations
    // Made again from the stored files, with or without the summary, and with a plot.
    for (const std::vector<std::string>& again :
         {std::vector<std::string>{"--from", "DIR/t.csv", "--stats", "DIR/again.csv"},
          {"--from", "DIR/t.csv", "--summary", "DIR/s.csv", "--stats", "DIR/again.csv", "--plot",
           "DIR/p.svg"}}) {
        const Outcome o = Run(again);
        ASSERT_EQ(o.exit, 0) << o.err;
        EXPECT_EQ(Read("again.csv"), live);
    }
    // A single run has a row of its own.
    ASSERT_EQ(
        Run({"--seed", "5", "--chronons", "30", "-o", "DIR/one.csv", "--stats", "DIR/one-st.csv"})
            .exit,
        0);
    const std::string one = Read("one-st.csv");
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 2) << one;
}

}  // namespace
}  // namespace kelvane
