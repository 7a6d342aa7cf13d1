/*
 * Tests the batch command's sweep mode through the CommandTest fixture. Run gives the command's
 * exit code and output. Files in arguments are named DIR/..., while Read and Files take bare names
 * in the same fixture folder. The tests check that a lone run keeps the plain table, that threads
 * and shards do not change the output, that a failed write leaves no files, and, in a
 * parameterized suite, that each bad command is refused with one error line, exit 2, and nothing
 * written.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BatchRun.h"
#include "CommandFixture.h"
#include "SweepCsv.h"
#include "XmlCheck.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

using SweepCommandTest = CommandTest;

TEST_F(SweepCommandTest, OneRunWithoutASweepKeepsThePlainTable) {
    BatchSettings settings;
    settings.chronons = 40;
    std::ostringstream plain;
    // The reference is the plain table of one run with seed 12345 and 40 chronons.
    RunBatch(settings, 12345, plain);
    // Single values, a one-value range and a file output are all still one plain run.
    const Outcome o = Run({"--seed", "12345", "--chronons", "40"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, plain.str());
    EXPECT_EQ(o.err, "");
    // The one-value range "6:6" and --runs 1 still make a single plain run.
    const Outcome f = Run({"--seed", "12345", "--chronons", "40", "--fish-breed", "6:6", "--runs",
                           "1", "-o", "DIR/one.csv", "--summary", "DIR/s.csv"});
    EXPECT_EQ(f.exit, 0) << f.err;
    EXPECT_EQ(f.out, "");
    EXPECT_EQ(Read("one.csv"), plain.str());
    // Besides the table and the summary, -o also writes a .datapackage.json file next to the
    // table.
    EXPECT_EQ(Files(), (std::vector<std::string>{"one.csv", "one.csv.datapackage.json", "s.csv"}));
}

TEST_F(SweepCommandTest, TheOutputIsTheSameForAnyNumberOfThreads) {
    const Outcome one = Run(With(kSweep, {"--threads", "1", "-o", "DIR/1.csv", "--summary",
                                          "DIR/1-summary.csv", "--plot", "DIR/1.png"}));
    ASSERT_EQ(one.exit, 0) << one.err;
    const std::vector<std::string> rows = Lines(Read("1.csv"));
    ASSERT_EQ(rows.front(),
              "run,seed,fish_percent,shark_percent,fish_breed,shark_breed,fasting,variant2,"
              "chronon,fish,sharks");
    // The summary has one line per run after its header.
    EXPECT_EQ(Lines(Read("1-summary.csv")).size(), 17u);  // header and 2 x 2 x 2 x 2 runs
    // The last row belongs to run 16, so the table ends with the last run.
    EXPECT_EQ(Fields(rows.back())[0], "16");
    for (const char* threads : {"2", "3", "0"}) {  // 0: every core
        const std::string t = threads;
        const Outcome many =
            Run(With(kSweep, {"--threads", t, "-o", "DIR/" + t + ".csv", "--summary",
                              "DIR/" + t + "-summary.csv", "--plot", "DIR/" + t + ".png"}));
        ASSERT_EQ(many.exit, 0) << many.err;
        EXPECT_EQ(Read(t + ".csv"), Read("1.csv")) << t << " threads";
        EXPECT_EQ(Read(t + "-summary.csv"), Read("1-summary.csv")) << t << " threads";
        // Even the image must match byte for byte across thread counts.
        EXPECT_EQ(Read(t + ".png"), Read("1.png")) << t << " threads";
    }
    // "-" sends the table to standard output, and that must equal the file.
    const Outcome toStdout = Run(With(kSweep, {"-o", "-"}));
    EXPECT_EQ(toStdout.out, Read("1.csv"));
}

TEST_F(SweepCommandTest, AnyRunOfASweepRunsAloneFromItsRow) {
    const Outcome sweep = Run(kSweep);
    ASSERT_EQ(sweep.exit, 0) << sweep.err;
    std::vector<std::string> runRows;
    for (const std::string& line : Lines(sweep.out)) {
        // Field 0 is the run number; only run 11's rows are kept.
        if (Fields(line)[0] == "11") {
            runRows.push_back(line);
        }
    }
    ASSERT_FALSE(runRows.empty());
    const std::vector<std::string> f = Fields(runRows.front());
    // Fields 1-6 are seed, percents, breeds and fasting, in the header's order.
    std::vector<std::string> arguments = {"--seed",          f[1], "--fish-percent", f[2],
                                          "--shark-percent", f[3], "--fish-breed",   f[4],
                                          "--shark-breed",   f[5], "--fasting",      f[6],
                                          "--chronons",      "12"};
    // Field 7 is variant2, passed as a switch only when it is 1.
    if (f[7] == "1") {
        arguments.push_back("--variant2");
    }
    const std::vector<std::string> aloneRows = Lines(Run(arguments).out);
    // The plain table has a header and one line per row of the run.
    ASSERT_EQ(aloneRows.size(), runRows.size() + 1);
    for (std::size_t i = 0; i < runRows.size(); ++i) {
        const std::vector<std::string> s = Fields(runRows[i]);
        // A plain row is the sweep row's last three fields: chronon, fish, sharks.
        EXPECT_EQ(aloneRows[i + 1], s[8] + "," + s[9] + "," + s[10]);
    }
}

TEST_F(SweepCommandTest, ShardsJoinToTheWholeSweep) {
    ASSERT_EQ(Run(With(kSweep, {"-o", "DIR/all.csv", "--summary", "DIR/all-s.csv"})).exit, 0);
    for (const int count : {2, 3}) {
        std::vector<std::string> rows, summary;
        std::string header;
        for (int index = 1; index <= count; ++index) {
            const std::string shard = std::to_string(index) + "/" + std::to_string(count);
            // Every shard overwrites part.csv, so each one is read before the next runs.
            const Outcome o = Run(With(kSweep, {"--shard", shard, "-o", "DIR/part.csv", "--summary",
                                                "DIR/part-s.csv", "--threads", "2"}));
            ASSERT_EQ(o.exit, 0) << o.err;
            std::vector<std::string> part = Lines(Read("part.csv"));
            header = part.front();
            rows.insert(rows.end(), part.begin() + 1, part.end());
            part = Lines(Read("part-s.csv"));
            summary.insert(summary.end(), part.begin() + 1, part.end());
        }
        // The joining the README shows: one header, rows stably sorted by run number.
        auto byRun = [](const std::string& a, const std::string& b) {
            // The rows are compared by the run number in field 0. Stable sorting keeps each run's
            // rows in chronon order.
            return std::stoll(Fields(a)[0]) < std::stoll(Fields(b)[0]);
        };
        std::stable_sort(rows.begin(), rows.end(), byRun);
        std::stable_sort(summary.begin(), summary.end(), byRun);
        rows.insert(rows.begin(), header);
        summary.insert(summary.begin(), Lines(Read("all-s.csv")).front());
        EXPECT_EQ(rows, Lines(Read("all.csv"))) << count << " shards";
        EXPECT_EQ(summary, Lines(Read("all-s.csv"))) << count << " shards";
    }
}

TEST_F(SweepCommandTest, AFailedWriteEndsTheSweepWithExitOneAndNoFiles) {
    for (const bool sweep : {true, false}) {
        std::ostringstream out, err;
        // A bad stream makes every write to standard output fail. No -o is given, so the table
        // goes there.
        out.setstate(std::ios::badbit);  // standard output that takes nothing
        std::vector<std::string> arguments = {"--seed", "1",         "--chronons",
                                              "5",      "--summary", (dir_ / "s.csv").string()};
        if (sweep) {
            // The case is checked both for a single run and for a sweep of 3 runs.
            arguments.insert(arguments.end(), {"--runs", "3"});
        }
        EXPECT_EQ(BatchMain(arguments, out, err, false), 1);
        EXPECT_NE(err.str().find("-o: cannot write standard output"), std::string::npos)
            << err.str();
        // The summary file is not left behind either.
        EXPECT_EQ(Files(), std::vector<std::string>{});
    }
}

TEST_F(SweepCommandTest, AShardWithoutRunsStillWritesCompleteFiles) {
    for (const std::vector<std::string>& plan :
         {std::vector<std::string>{"--seed", "1", "--shard", "2/2"},
          std::vector<std::string>{"--seed", "1", "--runs", "2", "--shard", "3/3"}}) {
        const Outcome o =
            Run(With(plan, {"-o", "DIR/t.csv", "--summary", "DIR/s.csv", "--plot", "DIR/p.svg"}));
        ASSERT_EQ(o.exit, 0) << o.err;
        // A header alone, with no rows, is a complete file.
        EXPECT_EQ(Lines(Read("t.csv")).size(), 1u);
        EXPECT_EQ(Lines(Read("s.csv")).size(), 1u);
        const std::string svg = Read("p.svg");
        const testing::XmlCheck xml(svg);
        EXPECT_TRUE(xml.Ok()) << xml.Problem();
    }
}

struct BadCommand {
    // mentions is a substring the error line must contain.
    std::vector<std::string> arguments;
    std::string mentions;
};

// Names the case in test listings.
void PrintTo(const BadCommand& c, std::ostream* out) {
    for (std::size_t i = 0; i < c.arguments.size(); ++i) {
        *out << (i == 0 ? "" : " ") << c.arguments[i];
    }
}

class SweepCommandErrorTest : public CommandTest,
                              public ::testing::WithParamInterface<BadCommand> {};

TEST_P(SweepCommandErrorTest, OneLineNamingTheFlagExitTwoAndNoFileLeft) {
    const Outcome o = Run(GetParam().arguments);
    EXPECT_EQ(o.exit, 2);
    // mentions may contain DIR. Expand replaces it with the fixture's folder so that it matches a
    // message naming a path.
    EXPECT_NE(o.err.find(Expand(GetParam().mentions)), std::string::npos) << o.err;
    // Exactly one line end means the error is a single line.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(Files(), std::vector<std::string>{}) << "a file was left behind";
}

// The last two cases differ: two ranges that are each accepted are refused together by naming
// --runs, while one range alone can be refused under its own flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, SweepCommandErrorTest,
    ::testing::Values(
        BadCommand{{"-o", "DIR/missing/out.csv"}, "-o: cannot write"},
        BadCommand{{"--output", "DIR"}, "-o: cannot write"},
        BadCommand{{"-o", "DIR/out.csv", "--summary", "DIR/missing/s.csv"}, "--summary: cannot"},
        BadCommand{{"-o", "DIR/out.csv", "--runs", "2", "--plot", "DIR/no/p.svg"},
                   "--plot: cannot"},
        BadCommand{{"-o", "DIR/out.csv", "--fish-breed", "3,,4"}, "--fish-breed takes"},
        BadCommand{{"-o", "DIR/out.csv", "--shark-breed", "16:8"}, "--shark-breed takes"},
        BadCommand{{"-o", "DIR/out.csv", "--fasting", "2:6:0"}, "--fasting takes"},
        BadCommand{{"-o", "DIR/out.csv", "--fish-percent", "0:5"}, "--fish-percent takes"},
        BadCommand{{"-o", "DIR/out.csv", "--shark-percent", "a:b"}, "--shark-percent takes"},
        // A value twice: one meaning only (the plan would count it twice, a plot once).
        BadCommand{{"--fish-breed", "3,3,4", "--shark-breed", "6,8"},
                   "--fish-breed lists 3 more than once in '3,3,4'"},
        BadCommand{{"--shark-breed", "2:8,5"}, "--shark-breed lists 5 more than once"},
        BadCommand{{"--seed", "1", "--shard", "0/3"}, "--shard takes"},
        BadCommand{{"--seed", "1", "--shard", "4/3"}, "--shard takes"},
        BadCommand{{"--seed", "1", "--shard", "1/0"}, "--shard takes"},
        BadCommand{{"--seed", "1", "--shard", "2"}, "--shard takes"},
        BadCommand{{"--seed", "1", "--shard"}, "--shard needs a value"},
        BadCommand{{"--shard", "2/4"}, "--shard needs --seed"},
        BadCommand{{"--runs", "0"}, "--runs takes"},
        BadCommand{{"--threads", "1025"}, "--threads takes"},
        BadCommand{{"--summary", "-"}, "--summary needs a file name"},
        BadCommand{{"--plot"}, "--plot needs a file name"},
        BadCommand{{"-o", "DIR/a.csv", "--summary", "DIR/a.csv"}, "-o 'DIR/a.csv' and --summary"},
        BadCommand{{"--summary", "DIR/a.svg", "--plot", "DIR/a.svg"},
                   "--summary 'DIR/a.svg' and --plot"},
        BadCommand{{"--variant2", "maybe"}, "--variant2 takes no value or 'both', not 'maybe'"},
        BadCommand{{"--fish-breed", "7", "--fish-breed", "9"}, "--fish-breed is given 2 times"},
        BadCommand{{"--quiet", "-q"}, "--quiet is given 2 times"},
        BadCommand{{"x"}, "unknown option 'x'"},
        BadCommand{{"--config", "DIR/missing.ini"}, "--config"},
        BadCommand{{"--fish-percent", "1:1000000", "--shark-percent", "1:3000"}, "--runs"},
        BadCommand{{"--fish-percent", "1:2000000"}, "--fish-percent takes"}));

}  // namespace
}  // namespace kelvane
