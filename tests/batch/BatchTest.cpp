/*
 * Checks how the batch command reads its arguments and how it runs. ParseBatchArguments turns an
 * argument list into a ParsedArguments whose command is Error, Help or Run. Refused lists are
 * table-driven through BadArguments, and accepted values are read back from the BatchRequest, one
 * list per Parameter, through Values. A config file at a temporary path shows that file values
 * come first and the command line overrides them. RunBatch is checked for the same output from the
 * same seed, for the CSV header and first row under the defaults, and for its stop at extinction.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "BatchOptions.h"
#include "BatchRun.h"
#include "SweepCsv.h"

namespace kelvane {
namespace {

// One refused argument list and a piece of text that the error message must contain somewhere.
// Only the quoted part is pinned, so wording around it may change.
struct BadArguments {
    std::vector<std::string> arguments;
    std::string mentions;
    // Each argument is printed in brackets, so a failing case shows empty strings and leading
    // spaces, as in the "" and " 3" cases.
    friend std::ostream& operator<<(std::ostream& os, const BadArguments& c) {
        for (const std::string& a : c.arguments) {
            os << '[' << a << ']';
        }
        return os;
    }
};

class BatchArgumentErrorTest : public ::testing::TestWithParam<BadArguments> {};

// The check uses find, so the expected text may sit anywhere in the error. The full error is
// printed on failure.
TEST_P(BatchArgumentErrorTest, NamesTheFlagAndWhatItAccepts) {
    const ParsedArguments parsed = ParseBatchArguments(GetParam().arguments);
    EXPECT_EQ(parsed.command, BatchCommand::Error);
    EXPECT_NE(parsed.error.find(GetParam().mentions), std::string::npos) << parsed.error;
}

// The cases cover an unknown flag, a missing value, a number past the top of the range, a negative
// number, trailing letters, an empty value and a leading space. Breeds take 2 to 255 and fasting
// takes 1 to 255, as the messages state.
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
        BadArguments{{"--shark-percent", ""}, "--shark-percent needs a value"},
        BadArguments{{"--fish-breed", "256"}, "--fish-breed takes a whole number from 2 to 255"},
        BadArguments{{"--shark-breed", "1"}, "--shark-breed takes a whole number from 2 to 255"},
        BadArguments{{"--fasting", "0"}, "--fasting takes a whole number from 1 to 255"},
        BadArguments{{"--fasting", " 3"}, "--fasting takes"}));

// Every value sits at the edge of what is accepted: the largest seed, zero chronons, breeds of 255
// and 2, and fasting of 1. A fish percent of 101 is accepted here, while 0 is refused above.
TEST(BatchArguments, ReadsEveryFlagAndTheHelpListsThemAll) {
    const ParsedArguments parsed = ParseBatchArguments(
        {"--seed", "4294967295", "--chronons", "0", "--fish-percent", "101", "--shark-percent", "7",
         "--fish-breed", "255", "--shark-breed", "2", "--fasting", "1", "--variant2", "--no-stop"});
    ASSERT_EQ(parsed.command, BatchCommand::Run) << parsed.error;
    const BatchRequest& s = parsed.request;
    EXPECT_EQ(s.seed, 4294967295u);
    EXPECT_EQ(s.chronons, 0);
    // Values gives a list because a sweep can name several values. A single flag gives one
    // element, and the bare --variant2 switch gives {1}.
    EXPECT_EQ(s.Values(Parameter::FishPercent), std::vector<std::int32_t>{101});
    EXPECT_EQ(s.Values(Parameter::SharkPercent), std::vector<std::int32_t>{7});
    EXPECT_EQ(s.Values(Parameter::FishBreed), std::vector<std::int32_t>{255});
    EXPECT_EQ(s.Values(Parameter::SharkBreed), std::vector<std::int32_t>{2});
    EXPECT_EQ(s.Values(Parameter::Fasting), std::vector<std::int32_t>{1});
    EXPECT_EQ(s.Values(Parameter::Variant2), std::vector<std::int32_t>{1});
    EXPECT_TRUE(s.noStop);

    // The help text is searched for each flag and for the exit-code section, so a flag added
    // without help text fails here.
    std::ostringstream help;
    PrintBatchHelp(help);
    for (const char* flag :
         {"--seed",        "--chronons", "--fish-percent", "--shark-percent", "--fish-breed",
          "--shark-breed", "--fasting",  "--variant2",     "--no-stop",       "--help",
          "--version",     "--runs",     "-o, --output",   "--summary",       "--plot",
          "--threads",     "--shard",    "--quiet",        "--config",        "--long",
          "--resume",      "--dry-run",  "Exit codes"}) {
        EXPECT_NE(help.str().find(flag), std::string::npos) << flag;
    }
    // --help wins even when it follows valid flags: the command is Help, not Run.
    EXPECT_EQ(ParseBatchArguments({"--fasting", "3", "--help"}).command, BatchCommand::Help);
}

// A kept experiment: options from a file, in INI or TOML spelling, and the command line
// overriding them.
TEST(BatchArguments, AConfigFileGivesOptionsTheCommandLineOverrides) {
    // The process id in the name keeps test processes running at the same time from sharing the
    // file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kelvane-config-" + std::to_string(::getpid())))
            .string();
    // "2:4" is read as 2, 3 and 4, "[8, 12]" as the list 8 and 12, and "both" as 0 and 1. The
    // file's seed 7 loses to --seed 9 on the command line.
    std::ofstream(path) << "# the breeding sweep\nseed = 7\nfish-breed = 2:4\n"
                           "shark-breed = [8, 12]\nvariant2 = both\nno-stop = true\n"
                           "output = \"sweep.csv\"\nthreads = 0\n";
    const ParsedArguments parsed =
        ParseBatchArguments({"--config", path, "--seed", "9", "--runs", "2"});
    ASSERT_EQ(parsed.command, BatchCommand::Run) << parsed.error;
    const BatchRequest& r = parsed.request;
    EXPECT_EQ(r.seed, 9u);
    EXPECT_EQ(r.runs, 2);
    EXPECT_EQ(r.Values(Parameter::FishBreed), (std::vector<std::int32_t>{2, 3, 4}));
    EXPECT_EQ(r.Values(Parameter::SharkBreed), (std::vector<std::int32_t>{8, 12}));
    EXPECT_EQ(r.Values(Parameter::Variant2), (std::vector<std::int32_t>{0, 1}));
    EXPECT_TRUE(r.noStop);
    EXPECT_EQ(r.outputPath, "sweep.csv");
    EXPECT_EQ(r.threads, 0u);

    // The same path is rewritten. An out-of-range value in the file gets the same message as the
    // flag would, and a misspelt name is reported under --config.
    std::ofstream(path) << "fish-breed = 300\n";
    EXPECT_NE(ParseBatchArguments({"--config", path}).error.find("--fish-breed takes"),
              std::string::npos);
    std::ofstream(path) << "fish-bread = 3\n";
    EXPECT_NE(ParseBatchArguments({"--config", path}).error.find("--config"), std::string::npos);
    std::filesystem::remove(path);
    // Once the file is removed, the missing file is also an error that names --config.
    EXPECT_NE(ParseBatchArguments({"--config", path}).error.find("--config"), std::string::npos);
}

// With no arguments, each parameter list holds only the value a default Rules has, and the seed
// stays empty.
TEST(BatchArguments, TheDefaultsAreTheRules) {
    const BatchRequest r = ParseBatchArguments({}).request;
    const Rules rules;
    EXPECT_EQ(r.Values(Parameter::FishPercent), std::vector<std::int32_t>{rules.fishPercent});
    EXPECT_EQ(r.Values(Parameter::SharkPercent), std::vector<std::int32_t>{rules.sharkPercent});
    EXPECT_EQ(r.Values(Parameter::FishBreed), std::vector<std::int32_t>{rules.fishBreed});
    EXPECT_EQ(r.Values(Parameter::SharkBreed), std::vector<std::int32_t>{rules.sharkBreed});
    EXPECT_EQ(r.Values(Parameter::Fasting), std::vector<std::int32_t>{rules.fasting});
    EXPECT_EQ(r.Values(Parameter::Variant2), std::vector<std::int32_t>{rules.variant2 ? 1 : 0});
    EXPECT_EQ(r.noStop, !rules.stopAtExtinction);
    EXPECT_FALSE(r.seed.has_value());
}

// Seed 99 gives the same text twice and seed 100 gives different text. RunBatch returns the number
// of chronons run, 300 here. The output must begin with the header and the counts of chronon 1.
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

// With 1 % fish and 60 % sharks, seed 3 stops before 500 chronons and some row shows zero fish.
// With stopAtExtinction off, the same seed runs all 500.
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
