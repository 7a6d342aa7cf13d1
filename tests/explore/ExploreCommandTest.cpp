/*
 * Runs the explore command end to end through CommandTest's Run, which returns the exit code,
 * standard output and standard error. File arguments written under DIR are read back by bare name
 * from the fixture's directory. The tests cover design files, samples that are written as designs
 * and then rerun, shards joined into a whole sweep, refusals that must leave no files behind, and
 * replicates-until-sure, which must take the same runs on any thread count or sharding. A final
 * test covers sensitivity studies that write and plot their indices.
 */
#include <gtest/gtest.h>

#include "CommandFixture.h"
#include "ReplicateStop.h"
#include "TableFormat.h"

namespace kelvane {
namespace {

// A small sample sweep: 6 combinations of 3 replicates, runs of at most 300 chronons.
const std::vector<std::string> kSample = {"--seed",       "9",    "--sample",   "lhs:6",
                                          "--fish-breed", "2:12", "--fasting",  "1:6",
                                          "--runs",       "3",    "--chronons", "300"};

// Write puts an input file, such as a design, into the fixture's directory before a run.
class ExploreCommandTest : public CommandTest {
protected:
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name) << text;
    }
};

// The summary's first line is the header, so its 4 lines are 3 runs: the first design row's 2
// replicates, then the second row's 1. Fields 2 to 7 of each line hold the run's settings.
TEST_F(ExploreCommandTest, ADesignFileRunsItsRowsWithTheirReplicates) {
    Write("d.csv", "fasting,fish_breed,runs\n4,3,2\n2,7,1\n");
    const Outcome o = Run({"--seed", "4", "--design", "DIR/d.csv", "--chronons", "50", "-o",
                           "DIR/t.csv", "--summary", "DIR/s.csv", "--stats", "DIR/st.csv"});
    ASSERT_EQ(o.exit, 0) << o.err;
    const std::string summary = Read("s.csv");
    std::vector<std::string> rows;  // the parameters of each run
    std::istringstream lines(summary);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string_view> fields = SplitFields(line);
        ASSERT_GE(fields.size(), 8u) << line;
        std::string parameters(fields[2]);
        for (std::size_t k = 3; k < 8; ++k) {
            parameters += ',' + std::string(fields[k]);
        }
        rows.push_back(parameters);
    }
    ASSERT_EQ(rows.size(), 4u) << summary;
    EXPECT_EQ(rows[1], "50,3,3,12,4,0");
    EXPECT_EQ(rows[2], "50,3,3,12,4,0");
    EXPECT_EQ(rows[3], "50,3,7,12,2,0");
    // The statistics keep the design's order and count each row's runs.
    const std::string stats = Read("st.csv");
    EXPECT_NE(stats.find("\n50,3,3,12,4,0,2,"), std::string::npos) << stats;
    EXPECT_NE(stats.find("\n50,3,7,12,2,0,1,"), std::string::npos) << stats;
}

// One refused command line: line is a fragment that standard error must contain.
struct RefusedCase {
    std::string cause;
    std::vector<std::string> arguments;
    std::string line;  // part of standard error
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.cause;
}

class RefusedExploreTest : public ExploreCommandTest,
                           public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedExploreTest, IsRefusedBeforeAnyRunNamingTheCause) {
    Write("d.csv", "fish_breed,fasting\n3,4\n5,300\n");
    const Outcome o = Run(GetParam().arguments);
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find(GetParam().line), std::string::npos) << o.err;
    EXPECT_EQ(Files(), std::vector<std::string>{"d.csv"});
}

// Each case breaks a single rule, so the message checked is the one for that rule.
INSTANTIATE_TEST_SUITE_P(
    Causes, RefusedExploreTest,
    ::testing::Values(
        RefusedCase{"a value out of range",
                    {"--design", "DIR/d.csv", "-o", "DIR/t.csv"},
                    "d.csv:3: fasting takes 1..255, not '300'"},
        RefusedCase{"a design file that is not there",
                    {"--design", "DIR/none.csv", "-o", "DIR/t.csv"},
                    "--design: cannot read"},
        RefusedCase{"two ways of choosing combinations",
                    {"--design", "DIR/d.csv", "--sample", "lhs:4", "--fasting", "1:3"},
                    "give one"},
        RefusedCase{"a sample without a range",
                    {"--sample", "sobol:8", "-o", "DIR/t.csv"},
                    "--sample needs a range"},
        RefusedCase{"an unknown method", {"--sample", "grid:8"}, "--sample takes lhs:N|sobol:N"},
        RefusedCase{"a study without its file",
                    {"--sensitivity", "sobol:8", "--fasting", "1:3"},
                    "--sensitivity needs --indices FILE"},
        RefusedCase{"a study in shards",
                    {"--sensitivity", "morris:4", "--fasting", "1:3", "--indices", "DIR/i.csv",
                     "--seed", "1", "--shard", "1/2"},
                    "--indices needs the whole study"},
        RefusedCase{"a design written without one",
                    {"--write-design", "DIR/w.csv"},
                    "--write-design needs"},
        RefusedCase{"replicates until sure without a cap",
                    {"--runs-until", "0.1", "-o", "DIR/t.csv"},
                    "--runs-until needs --runs R"},
        RefusedCase{"a width of none",
                    {"--runs-until", "0", "--runs", "100"},
                    "--runs-until takes the interval's width, a number above 0"},
        RefusedCase{
            "a width that is no number", {"--runs-until", "10%", "--runs", "100"}, "not '10%'"},
        RefusedCase{"an outcome without an interval",
                    {"--runs-until", "0.1", "--runs", "100", "--until-outcome", "period"},
                    "--until-outcome takes one of fish_extinct, sharks_extinct"},
        RefusedCase{"an outcome without the stop",
                    {"--until-outcome", "fish_mean", "--runs", "100"},
                    "--until-outcome needs --runs-until WIDTH"},
        RefusedCase{"replicates until sure with the measures",
                    {"--runs-until", "0.1", "--runs", "100", "--measures", "DIR/m.csv"},
                    "--runs-until skips runs, which --measures"}));

// The sample written as a design file and run with --design makes the same table; the dry
// run shows the same design.
TEST_F(ExploreCommandTest, ASampleWrittenAsADesignRunsAgainToTheSameTable) {
    // Rerunning the written design with the same seed and replicate count must give an identical
    // table. The dry run must report the same 6 combinations and print the design file's exact
    // text.
    const Outcome sampled =
        Run(With(kSample, {"-o", "DIR/a.csv", "--write-design", "DIR/design.csv"}));
    ASSERT_EQ(sampled.exit, 0) << sampled.err;
    const Outcome again = Run({"--seed", "9", "--design", "DIR/design.csv", "--runs", "3",
                               "--chronons", "300", "-o", "DIR/b.csv"});
    ASSERT_EQ(again.exit, 0) << again.err;
    EXPECT_EQ(Read("a.csv"), Read("b.csv"));
    const Outcome dry = Run(With(kSample, {"--dry-run"}));
    ASSERT_EQ(dry.exit, 0) << dry.err;
    EXPECT_NE(dry.out.find("combinations: 6\n"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("design:\n" + Read("design.csv")), std::string::npos) << dry.out;
}

// Shards 1/2 and 2/2, joined, must give the same table as the unsharded sweep of the same sample.
TEST_F(ExploreCommandTest, ShardsOfASampleJoinToTheWholeSweep) {
    for (const std::string i : {"1", "2"}) {
        const Outcome o = Run(With(kSample, {"--shard", i + "/2", "-o", "DIR/part-" + i + ".csv"}));
        ASSERT_EQ(o.exit, 0) << o.err;
    }
    ASSERT_EQ(Run(With(kSample, {"-o", "DIR/whole.csv"})).exit, 0);
    const Outcome joined =
        Run(With(kSample, {"--join", "DIR/part-1.csv", "DIR/part-2.csv", "-o", "DIR/j.csv"}));
    ASSERT_EQ(joined.exit, 0) << joined.err;
    EXPECT_EQ(Read("j.csv"), Read("whole.csv"));
}

// Replicates until sure: 6 combinations of at most 60 runs, some of which stop after 10.
const std::vector<std::string> kUntil = {
    "--seed", "5",          "--fish-breed", "2,3,8",        "--shark-breed",
    "4,12",   "--runs",     "60",           "--runs-until", "0.3",
    "-q",     "--chronons", "400"};

// The runs each combination took, from the summary's rows: the events in replicate order.
std::vector<std::vector<bool>> ExtinctionsByCombination(const std::string& summary) {
    // Each combination owns a block of 60 run numbers, so (run - 1) / 60 gives its combination and
    // (run - 1) % 60 its replicate. For example, run 61 is combination 1, replicate 0. The check
    // that the replicate equals the count so far requires each combination's runs to be its first
    // ones, with no gaps. Field 9 is the outcome, and "fish extinct" is counted as the event.
    std::vector<std::vector<bool>> combinations;
    std::int64_t combination = -1;
    std::istringstream lines(summary);
    std::string line;
    std::getline(lines, line);  // the header
    for (; std::getline(lines, line);) {
        const std::vector<std::string_view> fields = SplitFields(line);
        const std::int64_t run = std::stoll(std::string(fields[0]));
        if ((run - 1) / 60 != combination) {
            combination = (run - 1) / 60;
            combinations.emplace_back();
        }
        EXPECT_EQ((run - 1) % 60, static_cast<std::int64_t>(combinations.back().size()))
            << "the runs a combination takes are its first ones: " << line;
        combinations.back().push_back(fields[9] == "fish extinct");
    }
    return combinations;
}

// Each combination stops at the first batch of 10 whose Wilson interval of the share of
// extinct runs is narrower than 0.3, and the statistics count its runs.
TEST_F(ExploreCommandTest, RunsUntilSureStopAtTheFirstNarrowEnoughBatch) {
    // The three fish breeds times two shark breeds give the 6 combinations. For each one,
    // RunsTaken recomputes the stopping point from the recorded outcomes with the same width,
    // batch and cap, and it must equal the runs actually made. anyStoppedEarly makes sure the rule
    // cut at least one combination short. Field 6 of the statistics must list the same
    // per-combination counts in the same order.
    const Outcome o = Run(With(kUntil, {"-o", "DIR/t.csv", "--summary", "DIR/s.csv", "--stats",
                                        "DIR/st.csv", "--threads", "2"}));
    ASSERT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.err.find("replicates until sure: "), std::string::npos) << o.err;
    const std::vector<std::vector<bool>> taken = ExtinctionsByCombination(Read("s.csv"));
    ASSERT_EQ(taken.size(), 6u);
    bool anyStoppedEarly = false;
    std::string statsRuns;
    for (const std::vector<bool>& runs : taken) {
        EXPECT_EQ(explore::RunsTaken({0.3, 10, 60}, runs), static_cast<std::int64_t>(runs.size()));
        anyStoppedEarly |= runs.size() < 60;
        statsRuns += std::to_string(runs.size()) + ';';
    }
    EXPECT_TRUE(anyStoppedEarly);
    std::string statsColumn;  // the runs column of the statistics
    std::istringstream stats(Read("st.csv"));
    std::string line;
    std::getline(stats, line);
    while (std::getline(stats, line)) {
        statsColumn += std::string(SplitFields(line)[6]) + ';';
    }
    EXPECT_EQ(statsColumn, statsRuns);
    const Outcome dry = Run(With(kUntil, {"--dry-run"}));
    EXPECT_NE(dry.out.find("replicates until sure: at most 60 a combination, in batches of 10, "
                           "until the 95 % interval of fish_extinct is narrower than 0.3"),
              std::string::npos)
        << dry.out;
    // The table holds the same runs as the summary, and --from finds them the plan's.
    const Outcome from = Run({"--from", "DIR/t.csv", "--stats", "DIR/from.csv"});
    ASSERT_EQ(from.exit, 0) << from.err;
    EXPECT_EQ(Read("from.csv"), Read("st.csv"));
}

// The runs taken depend neither on the threads nor on how the sweep is cut into shards.
TEST_F(ExploreCommandTest, RunsUntilSureTakeTheSameRunsOnAnyThreadsAndInShards) {
    // Runs with one thread and with two must write identical tables and summaries. Four shards,
    // joined, must reproduce both files. Leaving out the fourth part makes the join fail with exit
    // code 2 and name what is absent, even when that shard's combinations stopped after few runs.
    const std::vector<std::string> whole = {"-o", "DIR/t.csv", "--summary", "DIR/s.csv"};
    ASSERT_EQ(Run(With(With(kUntil, whole), {"--threads", "1"})).exit, 0);
    ASSERT_EQ(
        Run(With(kUntil, {"-o", "DIR/t2.csv", "--summary", "DIR/s2.csv", "--threads", "2"})).exit,
        0);
    EXPECT_EQ(Read("t2.csv"), Read("t.csv"));
    EXPECT_EQ(Read("s2.csv"), Read("s.csv"));
    for (const std::string i : {"1", "2", "3", "4"}) {
        const Outcome o = Run(With(kUntil, {"--shard", i + "/4", "-o", "DIR/p" + i + ".csv",
                                            "--summary", "DIR/q" + i + ".csv"}));
        ASSERT_EQ(o.exit, 0) << o.err;
    }
    const Outcome joined =
        Run(With(kUntil, {"--join", "DIR/p1.csv", "DIR/p2.csv", "DIR/p3.csv", "DIR/p4.csv",
                          "DIR/q1.csv", "DIR/q2.csv", "DIR/q3.csv", "DIR/q4.csv", "-o", "DIR/j.csv",
                          "--summary", "DIR/js.csv"}));
    ASSERT_EQ(joined.exit, 0) << joined.err;
    EXPECT_EQ(Read("j.csv"), Read("t.csv"));
    EXPECT_EQ(Read("js.csv"), Read("s.csv"));
    // A shard missing is named, though its combinations' runs may be few.
    const Outcome missing =
        Run(With(kUntil, {"--join", "DIR/p1.csv", "DIR/p2.csv", "DIR/p3.csv", "-o", "DIR/k.csv"}));
    EXPECT_EQ(missing.exit, 2);
    EXPECT_NE(missing.err.find("is in none of the table parts"), std::string::npos) << missing.err;
}

// A study writes its indices and, with --plot, draws them.
TEST_F(ExploreCommandTest, AStudyWritesARowPerOutcomeAndParameter) {
    // Sobol indices carry lower and upper bounds for S1 and ST, while Morris writes mu, mu_star
    // and sigma. Each method must give one row per outcome and parameter, every row as wide as the
    // header.
    for (const auto& [method, header] :
         {std::pair{"sobol:8", "outcome,parameter,S1,S1_low,S1_high,ST,ST_low,ST_high"},
          std::pair{"morris:4", "outcome,parameter,mu,mu_star,sigma"}}) {
        const Outcome o = Run({"--seed", "2", "--sensitivity", method, "--fish-breed", "2:12",
                               "--fasting", "1:6", "--runs", "2", "--chronons", "200", "-o",
                               "DIR/t.csv", "--indices", "DIR/i.csv", "--plot", "DIR/p.svg"});
        ASSERT_EQ(o.exit, 0) << o.err;
        // The plot is the chart of the indices, not the sweep's panels.
        EXPECT_NE(Read("p.svg").find("<svg"), std::string::npos);
        EXPECT_EQ(Read("p.svg").find("combinations"), std::string::npos);
        const std::string indices = Read("i.csv");
        EXPECT_TRUE(indices.starts_with(std::string(header) + "\nfish_extinct,fish_breed,"))
            << indices;
        EXPECT_NE(indices.find("\nfish_extinct,fasting,"), std::string::npos) << indices;
        EXPECT_NE(indices.find("\nlag,fasting,"), std::string::npos) << indices;
        std::istringstream lines(indices);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_EQ(SplitFields(line).size(), SplitFields(header).size()) << line;
        }
        // The table, its datapackage file and the plot are deleted before the next method's run,
        // so each pass checks only what its own run wrote.
        std::filesystem::remove(dir_ / "t.csv");
        std::filesystem::remove(dir_ / "t.csv.datapackage.json");
        std::filesystem::remove(dir_ / "p.svg");
    }
}

}  // namespace
}  // namespace kelvane
