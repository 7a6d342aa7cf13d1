#include <gtest/gtest.h>
#include <ostream>

#include <sstream>

#include "BatchOptions.h"
#include "BatchRun.h"

namespace kelvane {
namespace {

struct BadArguments {
    std::vector<std::string> arguments;
    std::string mentions;
    friend std::ostream& operator<<(std::ostream& os, const BadArguments& c) {
        for (const std::string& a : c.arguments) {
            os << '[' << a << ']';
        }
        return os;
    }
};

class BatchArgumentErrorTest : public ::testing::TestWithParam<BadArguments> {};

TEST_P(BatchArgumentErrorTest, NamesTheFlagAndWhatItAccepts) {
    const ParsedArguments parsed = ParseBatchArguments(GetParam().arguments);
    EXPECT_EQ(parsed.command, BatchCommand::Error);
    EXPECT_NE(parsed.error.find(GetParam().mentions), std::string::npos) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchArgumentErrorTest,
    ::testing::Values(
        BadArguments{{"--frobnicate"}, "'--frobnicate'"},
        BadArguments{{"--seed"}, "--seed needs a value: a whole number from 0 to 4294967295"},
        BadArguments{{"--seed", "4294967296"}, "--seed takes a whole number from 0 to 4294967295"},
        BadArguments{{"--seed", "-1"}, "--seed takes"},
        BadArguments{{"--chronons", "12x"},
                     "--chronons takes a whole number from 0 to 2147483647, not '12x'"},
        BadArguments{{"--fish-percent", "0"}, "--fish-percent takes a whole number from 1"},
        BadArguments{{"--shark-percent", ""}, "--shark-percent takes"},
        BadArguments{{"--fish-breed", "256"}, "--fish-breed takes a whole number from 2 to 255"},
        BadArguments{{"--shark-breed", "1"}, "--shark-breed takes a whole number from 2 to 255"},
        BadArguments{{"--fasting", "0"}, "--fasting takes a whole number from 1 to 255"},
        BadArguments{{"--fasting", " 3"}, "--fasting takes"}));

TEST(BatchArguments, ReadsEveryFlagAndTheHelpListsThemAll) {
    const ParsedArguments parsed = ParseBatchArguments(
        {"--seed", "4294967295", "--chronons", "0", "--fish-percent", "101", "--shark-percent", "7",
         "--fish-breed", "255", "--shark-breed", "2", "--fasting", "1", "--variant2", "--no-stop"});
    ASSERT_EQ(parsed.command, BatchCommand::Run) << parsed.error;
    const BatchRequest& s = parsed.request;
    EXPECT_EQ(s.seed, 4294967295u);
    EXPECT_EQ(s.chronons, 0);
    EXPECT_EQ(s.fishPercent, std::vector<std::int32_t>{101});
    EXPECT_EQ(s.sharkPercent, std::vector<std::int32_t>{7});
    EXPECT_EQ(s.fishBreed, std::vector<std::int32_t>{255});
    EXPECT_EQ(s.sharkBreed, std::vector<std::int32_t>{2});
    EXPECT_EQ(s.fasting, std::vector<std::int32_t>{1});
    EXPECT_EQ(s.variant2, std::vector<bool>{true});
    EXPECT_TRUE(s.noStop);

    std::ostringstream help;
    PrintBatchHelp(help);
    for (const char* flag :
         {"--seed", "--chronons", "--fish-percent", "--shark-percent", "--fish-breed",
          "--shark-breed", "--fasting", "--variant2", "--no-stop", "--help", "--version", "--runs",
          "-o, --output", "--summary", "--plot", "--threads", "--shard", "--quiet"}) {
        EXPECT_NE(help.str().find(flag), std::string::npos) << flag;
    }
    EXPECT_EQ(ParseBatchArguments({"--fasting", "3", "--help"}).command, BatchCommand::Help);
}

TEST(BatchRun, TheSameSeedGivesTheSameRunAndTheDefaultsStartAtTheirCounts) {
    BatchSettings settings;
    settings.chronons = 300;
    std::ostringstream first, second, other;
    EXPECT_EQ(RunBatch(settings, 99, first), 300);
    RunBatch(settings, 99, second);
    RunBatch(settings, 100, other);
    EXPECT_EQ(first.str(), second.str());
    EXPECT_NE(first.str(), other.str());
    EXPECT_EQ(first.str().rfind("chronon,fish,sharks\n1,2592,155\n", 0), 0u);
}

TEST(BatchRun, StopsAtExtinctionUnlessToldNotTo) {
    BatchSettings settings;
    settings.fishPercent = 1;
    settings.sharkPercent = 60;  // the sharks eat every fish quickly
    settings.chronons = 500;
    std::ostringstream stopped, running;
    const std::int64_t cycles = RunBatch(settings, 3, stopped);
    EXPECT_LT(cycles, 500);
    EXPECT_NE(stopped.str().find(",0,"), std::string::npos);
    settings.stopAtExtinction = false;
    EXPECT_EQ(RunBatch(settings, 3, running), 500);
}

}  // namespace
}  // namespace kelvane
