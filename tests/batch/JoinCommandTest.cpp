/*
 * Tests for the --join mode of the batch command, which merges the table and summary files written
 * by separate --shard runs of a sweep. Each test first writes shard parts and, where it compares
 * results, the same sweep run on one machine, then checks that the join reproduces that machine's
 * files byte for byte. Tests that expect a join to be refused check the exit code, the message
 * prefix on standard error, empty standard output and an unchanged directory listing. The cases
 * cover mixed or misordered parts, missing parts, mismatched options, failed writes, progress
 * output, stop rules and thinned rows.
 */
#include <gtest/gtest.h>

#include "CommandFixture.h"

namespace kelvane {
namespace {

// Adds RunShards to the shared command fixture, so each join test can build its parts and its
// one-machine reference under the same DIR.
class JoinCommandTest : public CommandTest {
protected:
    // Shards 1..n of the sweep as part-i.csv and summary-i.csv, and the whole sweep on one
    // machine as whole.csv and whole-summary.csv.
    void RunShards(int n) const {
        // Shards are numbered from 1, so i runs up to and including n; "2/3" means the second of
        // three shards.
        for (int i = 1; i <= n; ++i) {
            const std::string shard = std::to_string(i);
            const Outcome o = Run(With(kSweep, {"--shard", shard + "/" + std::to_string(n), "-o",
                                                "DIR/part-" + shard + ".csv", "--summary",
                                                "DIR/summary-" + shard + ".csv"}));
            ASSERT_EQ(o.exit, 0) << o.err;
        }
        // The reference is written last, with the same sweep options and no --shard, so it is the
        // table and summary a join must equal.
        const Outcome whole =
            Run(With(kSweep, {"-o", "DIR/whole.csv", "--summary", "DIR/whole-summary.csv"}));
        ASSERT_EQ(whole.exit, 0) << whole.err;
    }
};

TEST_F(JoinCommandTest, JoinsTablesAndSummariesAsOneMachineWroteThem) {
    RunShards(3);
    // Parts are given out of order, with tables and summaries interleaved and split over two
    // --join flags, so the match with whole.csv also shows that parts are sorted by content and
    // not by position on the command line.
    const Outcome o =
        Run(With(kSweep, {"--join", "DIR/summary-2.csv", "DIR/part-3.csv", "DIR/part-1.csv",
                          "DIR/summary-1.csv", "DIR/part-2.csv", "--join", "DIR/summary-3.csv",
                          "-o", "DIR/sweep.csv", "--summary", "DIR/summary.csv"}));
    ASSERT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(Read("sweep.csv"), Read("whole.csv"));
    EXPECT_EQ(Read("summary.csv"), Read("whole-summary.csv"));

    // The table alone, to standard output.
    const Outcome table =
        Run(With(kSweep, {"--join", "DIR/part-1.csv", "DIR/part-2.csv", "DIR/part-3.csv"}));
    ASSERT_EQ(table.exit, 0) << table.err;
    EXPECT_EQ(table.out, Read("whole.csv"));
}

// A refused join writes nothing: the file under the name given is the old one or none.
TEST_F(JoinCommandTest, ARefusedJoinExitsWithTwoAndWritesNothing) {
    RunShards(3);
    const std::vector<std::string> tables = {"--join", "DIR/part-1.csv", "DIR/part-2.csv",
                                             "DIR/part-3.csv"};
    const std::vector<std::string> summaries = {"DIR/summary-1.csv", "DIR/summary-2.csv",
                                                "DIR/summary-3.csv"};
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // Each case runs after the same three shards. The messages that lack a final newline are
    // compared only as prefixes, because the rest of the line varies.
    const std::vector<Case> cases = {
        {With(kSweep, {"--join", "DIR/part-1.csv", "DIR/part-3.csv", "-o", "DIR/out.csv"}),
         "kelvane-batch: --join: run 2 is in none of the table parts (5 of 16 runs missing"},
        {With(With(kSweep, tables), With(summaries, {"-o", "DIR/out.csv"})),
         "kelvane-batch: --join: there are summary parts; name their joined file with "
         "--summary\n"},
        {With(kSweep, With(tables, {"-o", "DIR/out.csv", "--summary", "DIR/s.csv"})),
         "kelvane-batch: --summary: none of the --join parts is a summary\n"},
        {With(With(kSweep, {"--join"}),
              With(summaries, {"-o", "DIR/out.csv", "--summary", "DIR/s.csv"})),
         "kelvane-batch: -o: none of the --join parts is a table\n"},
        {With({"--seed", "4", "--chronons", "12"}, With(tables, {"-o", "DIR/out.csv"})),
         "kelvane-batch: --join needs the options of a sweep"},
        {With({"--fish-breed", "3,6"}, With(tables, {"-o", "DIR/out.csv"})),
         "kelvane-batch: --join needs the sweep's --seed"},
        {With(kSweep, With(tables, {"--shard", "1/3", "-o", "DIR/out.csv"})),
         "kelvane-batch: --join joins the whole sweep: give its options without --shard\n"},
        {With(kSweep, With(tables, {"--plot", "DIR/p.svg", "-o", "DIR/out.csv"})),
         "kelvane-batch: --plot does not go with --join, which only joins parts\n"},
    };
    // The listing is taken once, before any case runs, so a file left by any earlier case also
    // fails every later comparison.
    const std::vector<std::string> before = Files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const Outcome o = Run(c.arguments);
        EXPECT_EQ(o.exit, 2);
        // rfind with position 0 matches only at the start of the string, so this is a prefix test
        // on the error message.
        EXPECT_EQ(o.err.rfind(c.error, 0), 0u) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(Files(), before);
    }
}

// A join that cannot write names the flag, the file and the system's reason, as a sweep
// does, also when its parts are larger than what the output buffers at once.
TEST_F(JoinCommandTest, AFailedWriteNamesTheFileAndTheCause) {
    // Two runs of 2000 chronons with --no-stop give each part enough rows that a single part
    // exceeds the 64 KiB checked below.
    const std::vector<std::string> sweep = {"--seed",     "4",    "--runs",   "2",
                                            "--chronons", "2000", "--no-stop"};
    for (const char* shard : {"1", "2"}) {
        const Outcome o = Run(With(sweep, {"--shard", std::string(shard) + "/2", "-o",
                                           "DIR/part-" + std::string(shard) + ".csv", "--summary",
                                           "DIR/summary-" + std::string(shard) + ".csv"}));
        ASSERT_EQ(o.exit, 0) << o.err;
    }
    // 1u << 16 is 65536 bytes. A part larger than this makes the failed write happen after the
    // output has already been flushed at least once, not in a single final write.
    ASSERT_GT(fs::file_size(dir_ / "part-1.csv"), 1u << 16);
    const std::vector<std::string> parts = {"--join", "DIR/part-1.csv", "DIR/part-2.csv",
                                            "DIR/summary-1.csv", "DIR/summary-2.csv"};
    const std::vector<std::string> before = Files();
    for (const char* flag : {"-o", "--summary"}) {
        const std::string f = flag;
        const Outcome o = Run(With(
            With(sweep, parts),
            f == "-o" ? std::vector<std::string>{"-o", "/dev/full", "--summary", "DIR/s.csv"}
                      : std::vector<std::string>{"-o", "DIR/t.csv", "--summary", "/dev/full"}));
        // A write failure exits with 1. The refusals in the test above exit with 2.
        EXPECT_EQ(o.exit, 1) << flag;
        EXPECT_EQ(o.err,
                  "kelvane-batch: " + f + ": cannot write '/dev/full': No space left on device\n");
        // Neither the table nor the summary written beside /dev/full may be left under its name,
        // even though its own write succeeded.
        EXPECT_EQ(Files(), before) << "an incomplete file under its name";
    }
}

// In a log (standard error not a terminal) progress shows only when asked for, as plain
// lines; on a terminal --progress changes nothing.
TEST_F(JoinCommandTest, ProgressGoesToALogOnlyWhenAskedFor) {
    const std::vector<std::string> sweep = With(kSweep, {"-o", "DIR/sweep.csv"});
    // Without --progress, a sweep whose standard error is not a terminal writes nothing there.
    EXPECT_EQ(Run(sweep).err, "");
    const Outcome log = Run(With(sweep, {"--progress", "60"}));
    ASSERT_EQ(log.exit, 0) << log.err;
    // Whole lines of their own, the last saying that the sweep is done.
    const std::vector<std::string> lines = Lines(log.err);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("kelvane-batch: ", 0), 0u) << log.err;
    }
    EXPECT_EQ(lines.back().rfind("kelvane-batch: 16/16 runs, ", 0), 0u) << log.err;
    EXPECT_NE(lines.back().find(", done in "), std::string::npos) << log.err;
    EXPECT_EQ(log.err.back(), '\n');
    // A carriage return or an escape byte would mean terminal redrawing had leaked into the log.
    EXPECT_EQ(log.err.find_first_of("\r\x1b"), std::string::npos) << log.err;

    // Calls BatchMain directly with its last argument true, to act as if standard error were a
    // terminal. The DIR in each argument is expanded here because Run is bypassed.
    auto onTerminal = [this](std::vector<std::string> arguments) {
        for (std::string& a : arguments) {
            a = Expand(a);
        }
        std::ostringstream out, err;
        EXPECT_EQ(BatchMain(arguments, out, err, true), 0);
        return err.str();
    };
    // On a terminal, progress starts by returning to column 0 and erasing the line (ESC [K),
    // whatever interval --progress gives.
    EXPECT_EQ(onTerminal(With(sweep, {"--progress", "60"})).rfind("\r\x1b[K", 0), 0u);
    // --quiet suppresses progress even when --progress asks for it at every 1.
    EXPECT_EQ(onTerminal(With(sweep, {"--quiet", "--progress", "1"})), "");
}

// Parts of a sweep that stopped at extinction, joined with --no-stop: the line names the
// stop rule, not a run cut short.
TEST_F(JoinCommandTest, PartsOfAnotherStopRuleAreRefusedNamingIt) {
    const std::vector<std::string> plan = {"--seed",        "5",  "--fish-breed", "2:4",
                                           "--shark-breed", "2",  "--runs",       "2",
                                           "--chronons",    "300"};
    // The part is written without --no-stop, so its runs may end early at extinction.
    ASSERT_EQ(Run(With(plan, {"-o", "DIR/part.csv"})).exit, 0);
    // The same plan with --no-stop expects every run to reach the full length, so the short runs
    // in the part must be reported as the other stop rule.
    const Outcome o = Run(With(plan, {"--no-stop", "--join", "DIR/part.csv", "-o", "DIR/j.csv"}));
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find("which this sweep's --no-stop runs past (a part run without --no-stop?)"),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(fs::exists(dir_ / "j.csv"));
}

// Parts written with --every K join with the same K into the table one machine writes;
// without it, or with another K, they are refused naming the part, line and the K to give.
TEST_F(JoinCommandTest, ThinnedPartsJoinWithTheirEvery) {
    // The copy's --chronons value, the element right after the flag, is set to 40 below. This
    // assumes kSweep contains --chronons.
    std::vector<std::string> sweep = With(kSweep, {"--no-stop"});
    *(std::find(sweep.begin(), sweep.end(), "--chronons") + 1) = "40";
    for (const char* shard : {"1", "2"}) {
        ASSERT_EQ(Run(With(sweep, {"--every", "10", "--shard", std::string(shard) + "/2", "-o",
                                   "DIR/part-" + std::string(shard) + ".csv"}))
                      .exit,
                  0);
    }
    // With --every 10 over 40 chronons, the rows kept are chronons 1, 11, 21, 31 and each run's
    // last.
    ASSERT_EQ(Run(With(sweep, {"--every", "10", "-o", "DIR/whole.csv"})).exit, 0);
    const std::vector<std::string> parts = {"--join", "DIR/part-1.csv", "DIR/part-2.csv", "-o",
                                            "DIR/out.csv"};
    const Outcome joined = Run(With(With(sweep, {"--every", "10"}), parts));
    ASSERT_EQ(joined.exit, 0) << joined.err;
    EXPECT_EQ(Read("out.csv"), Read("whole.csv"));
    // Removed so that each refusal below can show it writes no out.csv.
    fs::remove(dir_ / "out.csv");
    for (const auto& [every, error] :
         {std::pair<std::vector<std::string>, std::string>{
              {},
              "part-1.csv line 3: run 1 goes from chronon 1 to 11 (rows missing or repeated, "
              "or parts written with --every 10: give it here too)"},
          {{"--every", "5"},
           "part-1.csv line 3: run 1 goes from chronon 1 to 11 (rows missing or repeated; the "
           "parts keep every 5th chronon and each run's last)"}}) {
        // Both refusals must exit with 2 and write no file.
        const Outcome refused = Run(With(With(sweep, every), parts));
        EXPECT_EQ(refused.exit, 2);
        EXPECT_NE(refused.err.find(error), std::string::npos) << refused.err;
        EXPECT_FALSE(fs::exists(dir_ / "out.csv"));
    }
}

// Thinned parts joined with their summaries: each run's rows end at its last cycle, the
// summary's count, though they are fewer than its cycles.
TEST_F(JoinCommandTest, ThinnedPartsJoinWithTheirSummaries) {
    // No --no-stop here, so runs may stop before 800. A thinned run's last row is then its final
    // cycle, not a multiple of 10 plus 1.
    const std::vector<std::string> sweep = {"--seed",        "21",   "--fish-breed", "3:5",
                                            "--shark-breed", "8,12", "--runs",       "4",
                                            "--chronons",    "800",  "--every",      "10"};
    for (const char* shard : {"1", "2"}) {
        const std::string n = shard;
        ASSERT_EQ(Run(With(sweep, {"--shard", n + "/2", "-o", "DIR/qt" + n + ".csv", "--summary",
                                   "DIR/qs" + n + ".csv"}))
                      .exit,
                  0);
    }
    ASSERT_EQ(Run(With(sweep, {"-o", "DIR/whole.csv", "--summary", "DIR/whole-summary.csv"})).exit,
              0);
    // The join must take each run's end from the summaries to accept those final rows, and it must
    // match the one-machine files.
    const Outcome joined =
        Run(With(sweep, {"--join", "DIR/qt1.csv", "DIR/qt2.csv", "DIR/qs1.csv", "DIR/qs2.csv", "-o",
                         "DIR/sweep.csv", "--summary", "DIR/summary.csv"}));
    ASSERT_EQ(joined.exit, 0) << joined.err;
    EXPECT_EQ(Read("sweep.csv"), Read("whole.csv"));
    EXPECT_EQ(Read("summary.csv"), Read("whole-summary.csv"));
}

}  // namespace
}  // namespace kelvane
