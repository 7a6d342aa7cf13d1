#include <gtest/gtest.h>

#include "CommandFixture.h"

namespace kelvane {
namespace {

using StatsCommandTest = CommandTest;

// The statistics' columns are checked against independent implementations by the
// stats tests; here: where the file goes, and what is refused.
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

struct BadStats {
    std::vector<std::string> arguments;
    std::string mentions;
};

class StatsRefusalTest : public CommandTest, public ::testing::WithParamInterface<BadStats> {};

TEST_P(StatsRefusalTest, RefusedWithOneLineExitTwoAndNothingWritten) {
    std::ofstream(dir_ / "t.csv") << "chronon,fish,sharks\n1,2592,155\n2,2760,166\n";
    const std::vector<std::string> before = Files();
    const Outcome o = Run(GetParam().arguments);
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find(Expand(GetParam().mentions)), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(Files(), before) << "a file was written or removed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatsRefusalTest,
    ::testing::Values(
        BadStats{With(kSweep, {"-o", "DIR/x.csv", "--stats", "DIR/x.csv"}), "--stats"},
        BadStats{With(kSweep, {"--join", "DIR/t.csv", "--stats", "DIR/s.csv"}),
                 "--stats does not go with --join"},
        BadStats{{"--from", "DIR/t.csv", "--stats", "DIR/t.csv"}, "--stats"},
        BadStats{{"--from", "DIR/t.csv", "--stats", "DIR/missing/s.csv"}, "--stats"},
        // One run's three columns do not say its parameters.
        BadStats{{"--from", "DIR/t.csv", "--stats", "DIR/s.csv"},
                 "--stats: 'DIR/t.csv' holds one run's three columns without its parameters"}));

}  // namespace
}  // namespace kelvane
