/*
 * Tests that ShardJoin turns the parts of a sharded sweep back into the same table and summary
 * that one unsharded run writes, and that it refuses a broken set of parts with a single line.
 * Each test gets its own temporary folder named after the process id and the test name. Batch runs
 * BatchMain to write shards there, and the file helpers Read, Write, Edit and RemoveLine damage
 * parts before they are joined. Join builds the SweepPlan from kSweep alone, so every part is
 * checked against that sweep's plan, whatever options made it. Joined files are written only when
 * Check finds no problem, and only for the kinds of part given.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "BatchCommand.h"
#include "BatchOptions.h"
#include "ShardJoin.h"
#include "SweepPlan.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// Eight runs of twelve chronons; with 60 % sharks run 7's fish die out at chronon 5, so
// complete runs end both at the last chronon and early.
const std::vector<std::string> kSweep = {"--seed",          "28",   "--fish-percent", "5,50",
                                         "--shark-percent", "3,60", "--runs",         "2",
                                         "--chronons",      "12"};

// The base arguments with more: a flag already there gets the new value (a flag may be
// given once), others are added. `more` holds flag-value pairs and switches.
std::vector<std::string> With(std::vector<std::string> base, const std::vector<std::string>& more) {
    // A value is the next item unless it starts with "--". For example, {"--seed", "5"} overwrites
    // kSweep's "28", and {"--no-stop"} is appended as a switch because nothing follows it.
    for (std::size_t i = 0; i < more.size(); ++i) {
        const auto given = std::find(base.begin(), base.end(), more[i]);
        const bool hasValue = i + 1 < more.size() && more[i + 1].rfind("--", 0) != 0;
        if (given != base.end() && hasValue) {
            *(given + 1) = more[++i];
        } else {
            base.push_back(more[i]);
            if (hasValue) {
                base.push_back(more[++i]);
            }
        }
    }
    return base;
}

// Public: the table of broken part sets below builds its parts through it.
class ShardJoinTest : public ::testing::Test {
public:
    void SetUp() override {
        // The process id and the test name keep parallel test processes, and the tests within one
        // process, from sharing a folder.
        dir_ = fs::temp_directory_path() /
               ("kelvane-join-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that had the same process id and test name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs kelvane-batch with the given arguments; its files land in the test's folder.
    void Batch(const std::vector<std::string>& arguments) const {
        std::ostringstream out, err;
        // A fatal assertion here leaves only Batch. The calling test goes on running but is marked
        // failed.
        ASSERT_EQ(BatchMain(arguments, out, err, false), 0) << err.str();
    }
    // Writes shard i/n of the sweep (with more options) as NAME.csv and NAME-summary.csv.
    std::vector<std::string> Shard(int i, int n, const std::string& name,
                                   const std::vector<std::string>& more = {}) const {
        // With is applied twice: first the caller's extra options go onto kSweep, then the shard,
        // -o and --summary.
        Batch(With(With(kSweep, more),
                   {"--shard", std::to_string(i) + "/" + std::to_string(n), "-o",
                    Path(name + ".csv"), "--summary", Path(name + "-summary.csv")}));
        return {Path(name + ".csv"), Path(name + "-summary.csv")};
    }
    // The parts of shards 1..n of the sweep, tables and summaries.
    std::vector<std::string> Shards(int n) const {
        // The paths come in pairs per shard, table then summary, so index 2(i-1) is shard i's
        // table and 2(i-1)+1 is its summary. The cases below rely on this as p[0]..p[5].
        std::vector<std::string> parts;
        for (int i = 1; i <= n; ++i) {
            for (const std::string& part : Shard(i, n, "part-" + std::to_string(i))) {
                parts.push_back(part);
            }
        }
        return parts;
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const std::string& path, const std::string& text) {
        // The temporary stream is flushed and closed at the end of the full expression, so the
        // file is complete once Write returns.
        std::ofstream(path, std::ios::binary) << text;
    }
    // Rewrites a file with its text passed through `edit`.
    static void Edit(const std::string& path, const std::function<void(std::string&)>& edit) {
        std::string text = Read(path);
        edit(text);
        Write(path, text);
    }
    // Removes line `number` (from 1) of a file.
    static void RemoveLine(const std::string& path, int number) {
        Edit(path, [number](std::string& text) {
            std::size_t start = 0;
            for (int line = 1; line < number; ++line) {
                start = text.find('\n', start) + 1;
            }
            // Erases the line together with its own line end, so the lines after it move up by
            // one.
            text.erase(start, text.find('\n', start) + 1 - start);
        });
    }

    // Joins the parts against the sweep's plan; the problem, or "" after writing the
    // joined files as joined.csv and joined-summary.csv.
    std::string Join(const std::vector<std::string>& parts) const {
        const ParsedArguments parsed = ParseBatchArguments(kSweep);
        // kSweep gives --seed, so the optional seed holds a value here.
        const SweepPlan plan(parsed.request, *parsed.request.seed);
        ShardJoin join(plan);
        // Check yields a problem text, or nothing when the parts join cleanly.
        if (auto problem = join.Check(parts)) {
            return *problem;
        }
        // Only the kinds of part that were given are written. The tests check that the other
        // kind's file stays absent.
        if (join.HasTable()) {
            std::ofstream out(Path("joined.csv"), std::ios::binary);
            join.WriteTable(out);
        }
        if (join.HasSummary()) {
            std::ofstream out(Path("joined-summary.csv"), std::ios::binary);
            join.WriteSummary(out);
        }
        return "";
    }

    fs::path dir_;
};

TEST_F(ShardJoinTest, JoinedPartsEqualTheSweepOnOneMachine) {
    Batch(With(kSweep, {"-o", Path("whole.csv"), "--summary", Path("whole-summary.csv")}));
    const std::string whole = Read(Path("whole.csv"));
    const std::string wholeSummary = Read(Path("whole-summary.csv"));
    // Guards the premise in kSweep's comment: without a run that ends early, joining such runs
    // would go untested.
    ASSERT_NE(whole.find("\n7,2794162204,50,60,6,12,3,0,5,0,"), std::string::npos)
        << "run 7 no longer ends early; choose another sweep";

    // One shard, three, and more shards than runs (parts with a header only); the parts
    // in any order, tables and summaries mixed.
    for (const int n : {1, 3, 10}) {
        // With 10 shards there are more shards than the 8 runs, so some parts hold only a header.
        SCOPED_TRACE("shards: " + std::to_string(n));
        std::vector<std::string> parts = Shards(n);
        // Reversing puts summaries before tables and the last shard first, so the join cannot
        // depend on the order of its inputs.
        std::reverse(parts.begin(), parts.end());
        ASSERT_EQ(Join(parts), "");
        EXPECT_EQ(Read(Path("joined.csv")), whole);
        EXPECT_EQ(Read(Path("joined-summary.csv")), wholeSummary);
    }
}

TEST_F(ShardJoinTest, TablesAloneAndSummariesAloneJoinToo) {
    Batch(With(kSweep, {"-o", Path("whole.csv"), "--summary", Path("whole-summary.csv")}));
    const std::vector<std::string> parts = Shards(3);
    // Indices 0, 2 and 4 are the three tables; 1, 3 and 5 below are the summaries.
    ASSERT_EQ(Join({parts[0], parts[2], parts[4]}), "");
    EXPECT_EQ(Read(Path("joined.csv")), Read(Path("whole.csv")));
    EXPECT_FALSE(fs::exists(Path("joined-summary.csv")));
    // Removed so that the next check shows the summary-only join wrote no table.
    fs::remove(Path("joined.csv"));
    ASSERT_EQ(Join({parts[1], parts[3], parts[5]}), "");
    EXPECT_EQ(Read(Path("joined-summary.csv")), Read(Path("whole-summary.csv")));
    EXPECT_FALSE(fs::exists(Path("joined.csv")));
}

// Each broken set of parts is refused with one line naming the run and the part.
TEST_F(ShardJoinTest, BrokenPartSetsAreRefusedNamingTheRunAndThePart) {
    // The expected problem is matched as a substring of the message Join returns.
    struct Case {
        const char* name;
        // Makes the parts from the three good shards' parts (table, summary per shard).
        std::function<std::vector<std::string>(ShardJoinTest&, std::vector<std::string>)> parts;
        std::string problem;
    };
    using Parts = std::vector<std::string>;
    const std::vector<Case> cases = {
        {"a missing shard",
         [](ShardJoinTest&, Parts p) {
             // The tables of shards 1 and 3 only. The expected messages imply that shard i of 3
             // holds runs i, i+3 and i+6, so shard 2 brings runs 2, 5 and 8.
             return Parts{p[0], p[4]};
         },
         "run 2 is in none of the table parts (3 of 8 runs missing"},
        {"a missing summary",
         [](ShardJoinTest&, Parts p) {
             // The summaries of shards 1 and 2, so shard 3's runs 3 and 6 are missing.
             return Parts{p[1], p[3]};
         },
         "run 3 is in none of the summary parts (2 of 8 runs missing"},
        {"a shard joined twice",
         [](ShardJoinTest&, Parts p) {
             return Parts{p[0], p[2], p[4], p[2]};
         },
         "part-2.csv line 2: run 2 again, already in "},
        {"a part from another seed",
         [](ShardJoinTest& t, Parts p) {
             p[2] = t.Shard(2, 3, "other-seed", {"--seed", "5"})[0];
             return p;
         },
         "other-seed.csv line 2: run 2 has seed "},
        {"a part of other parameters",
         [](ShardJoinTest& t, Parts p) {
             // Changed parameters keep the same run numbering, so only the plan's values can
             // expose the part.
             p[2] = t.Shard(2, 3, "other-breed", {"--fish-breed", "7"})[0];
             return p;
         },
         "other-breed.csv line 2: run 2 has fish_breed 7, the plan gives it 6"},
        {"a part of a larger sweep",
         [](ShardJoinTest& t, Parts p) {
             p[4] = t.Shard(3, 3, "more-runs", {"--fish-percent", "5,50,90"})[0];
             return p;
         },
         "more-runs.csv line 26: run 9 is not in the plan, which has 8 runs"},
        {"a part of longer runs",
         [](ShardJoinTest& t, Parts p) {
             p[0] = t.Shard(1, 3, "longer", {"--chronons", "13"})[0];
             return p;
         },
         "longer.csv line 14: run 1 goes beyond chronon 12"},
        {"a part that ignored the end of a run",
         [](ShardJoinTest& t, Parts p) {
             p[0] = t.Shard(1, 3, "no-stop", {"--no-stop"})[0];
             return p;
         },
         "no-stop.csv line 31: run 7 goes on after the fish died out at chronon 5"},
        {"a summary of longer runs",
         [](ShardJoinTest& t, Parts p) {
             // A 13-cycle summary is paired with a 12-row table part from the plan's sweep.
             p[3] = t.Shard(2, 3, "longer", {"--chronons", "13"})[1];
             return p;
         },
         "longer-summary.csv line 2: run 2 ran 13 cycles, but has 12 rows in the table parts"},
        {"a run's last row cut away",
         [](ShardJoinTest&, Parts p) {
             RemoveLine(p[0], 13);  // run 1's chronon 12
             return p;
         },
         "part-1.csv line 12: run 1 ends at chronon 11 of 12 without an end event"},
        {"a row lost inside a run",
         [](ShardJoinTest&, Parts p) {
             RemoveLine(p[2], 3);  // run 2's chronon 2
             return p;
         },
         "part-2.csv line 3: run 2 goes from chronon 1 to 3"},
        {"a part cut off inside a row",
         [](ShardJoinTest&, Parts p) {
             Edit(p[4], [](std::string& text) { text.resize(text.size() - 3); });
             return p;
         },
         "part-3.csv line 25: the last line has no line end"},
        {"a header of another layout",
         [](ShardJoinTest& t, Parts p) {
             // A single run without a sweep writes the plain three-column table.
             t.Batch({"--seed", "4", "--chronons", "12", "-o", t.Path("single.csv")});
             p.push_back(t.Path("single.csv"));
             return p;
         },
         "single.csv: the header is neither a sweep table's nor a summary's: "
         "'chronon,fish,sharks'"},
        {"an empty part",
         [](ShardJoinTest& t, Parts p) {
             Write(t.Path("empty.csv"), "");
             p.insert(p.begin(), t.Path("empty.csv"));
             return p;
         },
         "empty.csv is empty: no header"},
        {"a part that is not there",
         [](ShardJoinTest& t, Parts p) {
             // Only three shards were written, so this file does not exist.
             p.push_back(t.Path("part-4.csv"));
             return p;
         },
         "cannot read '"},
        {"a number written otherwise",
         [](ShardJoinTest&, Parts p) {
             Edit(p[0], [](std::string& text) { text.replace(text.find(",1,") + 1, 1, "01"); });
             return p;
         },
         "part-1.csv line 2: '01' is not a chronon count as the runner writes it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parts are rebuilt for each case, so one case's edits never reach the next.
        std::vector<std::string> parts = Shards(3);
        const std::string problem = Join(c.parts(*this, parts));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        // A refusal must be one line with no line end inside it.
        EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    }
}

}  // namespace
}  // namespace kelvane
