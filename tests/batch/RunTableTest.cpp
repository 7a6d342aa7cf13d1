/*
 * Drives ReadRunTable and ReadSummaryTable on tables held in strings. The Stream helper feeds a
 * table, with or without a summary, into a Recorder whose log holds one line per BeginRun, Cycle
 * and EndRun call, and the tests compare that log or the TableError message. Accepted cases cover
 * each table shape shown, and refused cases check the file:line start of each error. The last test
 * calls RowsDisagreeWith directly to check how rows thinned with --every are held against a
 * summary row.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "RunTable.h"

namespace kelvane {
namespace {

// Header of the long table: the run-describing columns come before chronon, fish and sharks.
const std::string kLong =
    "run,seed,fish_percent,shark_percent,fish_breed,shark_breed,fasting,variant2,chronon,fish,"
    "sharks\n";
// Summary header: the same run-describing columns, followed by the run's ending and its
// statistics.
const std::string kSummary =
    "run,seed,fish_percent,shark_percent,fish_breed,shark_breed,fasting,variant2,cycles,end,"
    "end_chronon,fish_min,fish_max,fish_mean,sharks_min,sharks_max,sharks_mean\n";

// What a stream receives, one line per call.
class Recorder : public RunStream {
public:
    // Notes 'undescribed' when the run carries no seed or parameters, as for a three-column table
    // read without a summary, where the log shows seed 0 and breed 6.
    void BeginRun(const PlotRun& run) override {
        log += "run " + std::to_string(run.number) + " seed " + std::to_string(run.seed) +
               " breed " + std::to_string(run.settings.fishBreed) +
               (run.described ? "" : " undescribed") + "\n";
    }
    void Cycle(const CycleCounts& c) override {
        log += std::to_string(c.chronon) + ":" + std::to_string(c.fish) + "/" +
               std::to_string(c.sharks) + "\n";
    }
    // The ending is known only when a summary row supplies it; otherwise the log has a bare 'end'.
    void EndRun(const std::optional<RunOutcome>& known) override {
        log += known ? std::string("end ") + RunEndText(known->end) + "\n" : "end\n";
    }
    std::string log;
};

// `every`: the K of a table written with --every K.
std::string Stream(const std::string& table, const std::string& summary = {},
                   std::int64_t every = 1) {
    Recorder recorder;
    std::istringstream in(table);
    // An empty summary string means no summary file, so ReadRunTable gets a null row map and no
    // summary name.
    if (summary.empty()) {
        ReadRunTable(in, "t.csv", recorder, nullptr, {}, every);
    } else {
        std::istringstream summaryIn(summary);
        // Summary rows are parsed before any table row, and the map is passed by pointer so the
        // table reader can check each run against it.
        const auto rows = ReadSummaryTable(summaryIn, "s.csv");
        ReadRunTable(in, "t.csv", recorder, &rows, "s.csv", every);
    }
    return recorder.log;
}

TEST(RunTable, StreamsEachKindOfTable) {
    struct Case {
        std::string what;
        std::string table;
        std::string summary;
        std::string stream;
    };
    // Two joined shards leave a second header amid the rows, which the reader accepts. Trailing
    // blank lines, with or without a carriage return, are ignored in both files.
    const std::vector<Case> cases = {
        {"one run's three columns", "chronon,fish,sharks\n1,2592,155\n2,2760,166\n", "",
         "run 1 seed 0 breed 6 undescribed\n1:2592/155\n2:2760/166\nend\n"},
        {"line ends of another system", "chronon,fish,sharks\r\n1,5,6\r\n", "",
         "run 1 seed 0 breed 6 undescribed\n1:5/6\nend\n"},
        {"three columns with the run's summary row", "chronon,fish,sharks\n1,5,6\n",
         kSummary + "1,77,50,3,9,12,3,0,1,ran out,1,,,,,,\n",
         "run 1 seed 77 breed 9\n1:5/6\nend ran out\n"},
        {"a sweep's long table",
         kLong + "1,5,50,3,2,12,3,0,1,10,1\n1,5,50,3,2,12,3,0,2,11,2\n2,8,50,3,3,12,3,0,1,20,3\n",
         "", "run 1 seed 5 breed 2\n1:10/1\n2:11/2\nend\nrun 2 seed 8 breed 3\n1:20/3\nend\n"},
        {"shards joined with their headers",
         kLong + "1,5,50,3,2,12,3,0,1,10,1\n" + kLong + "2,8,50,3,3,12,3,0,1,20,3\n", "",
         "run 1 seed 5 breed 2\n1:10/1\nend\nrun 2 seed 8 breed 3\n1:20/3\nend\n"},
        {"a long table with its summary", kLong + "3,5,50,3,2,12,3,0,1,0,1\n",
         kSummary + "3,5,50,3,2,12,3,0,1,fish extinct,1,,,,,,\n",
         "run 3 seed 5 breed 2\n1:0/1\nend fish extinct\n"},
        {"blank lines at the end", "chronon,fish,sharks\n1,5,6\n\n\r\n",
         kSummary + "1,77,50,3,9,12,3,0,1,ran out,1,,,,,,\n\n",
         "run 1 seed 77 breed 9\n1:5/6\nend ran out\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Stream(c.table, c.summary), c.stream) << c.what;
    }
}

TEST(RunTable, ABrokenTableIsRefusedNamingTheFileAndLine) {
    struct Case {
        std::string table;
        std::string summary;
        std::string message;
    };
    // Run 1's long-table columns up to chronon, with seed 5 and breed 2; each case appends
    // chronon, fish and sharks.
    const std::string one = "1,5,50,3,2,12,3,0,";
    // A blank line is refused only amid the rows, unlike the trailing ones accepted above. Fish
    // 99999 is refused while 2592 passes, so counts have an upper bound as well. A run's rows must
    // also be contiguous: run 1 may not come back after run 2.
    const std::vector<Case> cases = {
        {"", "", "t.csv: empty"},
        {"run,fish\n1,2\n", "", "t.csv:1: not a table of kelvane-batch"},
        {"chronon,fish,sharks\n", "", "t.csv:1: no rows after the header"},
        {"chronon,fish,sharks\n1,2\n", "", "t.csv:2: 2 columns, expected 3"},
        {"chronon,fish,sharks\n1,2,3\n\n2,2,3\n", "", "t.csv:3: a blank line amid the rows"},
        {"chronon,fish,sharks\n1,x,3\n", "", "t.csv:2: fish is 'x', not a whole number"},
        {"chronon,fish,sharks\n1,2,3.5\n", "", "t.csv:2: sharks is '3.5', not a whole number"},
        {"chronon,fish,sharks\n1,2,-1\n", "", "t.csv:2: sharks -1 is outside 0.."},
        {"chronon,fish,sharks\n1,99999,3\n", "", "t.csv:2: fish 99999 is outside 0.."},
        {"chronon,fish,sharks\n2,2,3\n", "", "t.csv:2: chronon 2, expected 1"},
        {"chronon,fish,sharks\n1,2,3\n3,2,3\n", "", "t.csv:3: chronon 3, expected 2"},
        {kLong + one + "1,2,3\n" + "2,5,50,3,2,12,3,0,1,2,3\n" + one + "2,2,3\n", "",
         "t.csv:4: run 1 again after other runs"},
        {kLong + one + "1,2,3\n" + "1,6,50,3,2,12,3,0,2,2,3\n", "",
         "t.csv:3: run 1 changes its seed or parameters"},
        {kLong + "1,5,50,3,2,12,3,2,1,2,3\n", "", "t.csv:2: variant2 2 is outside 0..1"},
        {kLong + one + "1,2,3\n", kSummary + "2,5,50,3,2,12,3,0,1,ran out,1,,,,,,\n",
         "t.csv:2: run 1 has no row in s.csv"},
        {kLong + one + "1,2,3\n", kSummary + "1,5,50,3,9,12,3,0,1,ran out,1,,,,,,\n",
         "s.csv:2: run 1 has another seed or other parameters than in t.csv"},
        {kLong + one + "1,2,3\n", kSummary + "1,5,50,3,2,12,3,0,1,gone,1,,,,,,\n",
         "s.csv:2: end is 'gone', not one of the run endings"},
        {kLong + one + "1,2,3\n", "chronon,fish,sharks\n", "s.csv:1: not a summary table"},
        {"chronon,fish,sharks\n1,2,3\n",
         kSummary + "1,5,50,3,2,12,3,0,1,ran out,1,,,,,,\n2,5,50,3,2,12,3,0,1,ran out,1,,,,,,\n",
         "s.csv: a summary of exactly one run is needed"},
    };
    for (const Case& c : cases) {
        try {
            Stream(c.table, c.summary);
            ADD_FAILURE() << "accepted: " << c.table;
        } catch (const TableError& error) {
            // rfind at position 0 only tests that the message starts with the expected text, so a
            // message may carry more after it.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
                << error.what() << "\nexpected: " << c.message;
        }
    }
}

// A run of `cycles` rows of the long table: 100 fish and 10 sharks, then `fish` fish.
std::string RunRows(int run, int cycles, int fish = 100) {
    // The first 100 chronons hold 100 fish, and fish applies only from chronon 101. So in
    // RunRows(1, 102, 300), only chronons 101 and 102 hold 300, and the settled mean is 300.00 in
    // the refused case below.
    std::string rows;
    for (int c = 1; c <= cycles; ++c) {
        rows += std::to_string(run) + ",5,50,3,2,12,3,0," + std::to_string(c) + "," +
                std::to_string(c > 100 ? fish : 100) + ",10\n";
    }
    return rows;
}

// Table and summary that do not hold the same runs: each refused with one line naming the
// file and line where they part, never drawn as if they fitted.
TEST(RunTable, ATableAndASummaryThatDoNotFitAreRefused) {
    struct Case {
        std::string what;
        std::string table;
        std::string summary;
        std::string message;
    };
    // A summary row after its run number: seed 5, 3 cycles, ending 'ran out' at chronon 3, with
    // empty statistics.
    const std::string ranOut3 = "5,50,3,2,12,3,0,3,ran out,3,,,,,,\n";
    // The first case fails at run 2's last row, which gives 2 cycles where s.csv gives 3. The
    // second is reported from the summary, since run 2 is absent between runs 1 and 3. In the
    // fourth, the chronon-2 row has 0 fish, so the rows end with 'fish extinct' at 2 against the
    // summary's 'ran out'.
    const std::vector<Case> cases = {
        {"a table cut short in its last run", kLong + RunRows(1, 3) + RunRows(2, 2),
         kSummary + "1," + ranOut3 + "2," + ranOut3,
         "t.csv:6: run 2 has 2 cycles here, 3 in s.csv:3 (a table cut short"},
        {"a table missing a shard's runs", kLong + RunRows(1, 3) + RunRows(3, 3),
         kSummary + "1," + ranOut3 + "2," + ranOut3 + "3," + ranOut3,
         "s.csv:3: run 2 is not in t.csv (a table cut short, or a shard missing?)"},
        {"an edited end event", kLong + RunRows(1, 3),
         kSummary + "1,5,50,3,2,12,3,0,3,fish extinct,3,,,,,,\n",
         "t.csv:4: run 1 ends with 'ran out' at chronon 3 here, with 'fish extinct' at chronon 3 "
         "in s.csv:2"},
        {"another run's summary for a run alone", "chronon,fish,sharks\n1,2,3\n2,0,3\n",
         kSummary + "1,77,50,3,9,12,3,0,2,ran out,2,,,,,,\n",
         "t.csv:3: run 1 ends with 'fish extinct' at chronon 2 here, with 'ran out' at chronon 2 "
         "in s.csv:2"},
        {"an edited settled mean", kLong + RunRows(1, 102, 300),
         kSummary + "1,5,50,3,2,12,3,0,102,ran out,102,300,300,301.00,10,10,10.00\n",
         "t.csv:103: run 1 has a settled mean of 300.00 fish here, 301.00 in s.csv:2"},
    };
    for (const Case& c : cases) {
        try {
            Stream(c.table, c.summary);
            ADD_FAILURE() << "accepted: " << c.what;
        } catch (const TableError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
                << c.what << ": " << error.what() << "\nexpected: " << c.message;
        }
    }
    // The same run told the same way passes.
    EXPECT_NO_THROW(Stream(kLong + RunRows(1, 102, 300),
                           kSummary + "1,5,50,3,2,12,3,0,102,ran out,102,300,300,300.00,10,10,"
                                      "10.00\n"));
}

// A table written with --every K: chronon 1, every K-th after it and each run's last,
// which may come sooner. Any other row is refused at its line, as in a full table.
TEST(RunTable, AThinnedTableKeepsEveryKthChrononAndEachRunsLast) {
    const std::string head = "chronon,fish,sharks\n";
    const std::string one = "1,5,50,3,2,12,3,0,";
    const std::string two = "2,5,50,3,2,12,3,0,";
    // With K 10, chronons 1, 11 and 21 are kept, and 25 is the run's last row, which need not fall
    // on a K step.
    EXPECT_EQ(Stream(head + "1,5,6\n11,7,8\n21,9,9\n25,0,9\n", "", 10),
              "run 1 seed 0 breed 6 undescribed\n1:5/6\n11:7/8\n21:9/9\n25:0/9\nend\n");
    // A run may also end exactly on a kept chronon.
    EXPECT_EQ(Stream(head + "1,5,6\n11,7,8\n21,9,9\n", "", 10),
              "run 1 seed 0 breed 6 undescribed\n1:5/6\n11:7/8\n21:9/9\nend\n");
    // Runs that end before their second kept chronon, and a summary that fits their length.
    EXPECT_EQ(Stream(kLong + one + "1,2,3\n" + one + "4,0,3\n" + two + "1,2,3\n",
                     kSummary + "1,5,50,3,2,12,3,0,4,fish extinct,4,,,,,,\n" +
                         "2,5,50,3,2,12,3,0,1,ran out,1,,,,,,\n",
                     10),
              "run 1 seed 5 breed 2\n1:2/3\n4:0/3\nend fish extinct\nrun 2 seed 5 breed 2\n"
              "1:2/3\nend ran out\n");

    struct Refused {
        std::string table;
        std::string summary;
        std::int64_t every;
        std::string message;
    };
    // The second case accepts 15 as a possible last row but refuses any row after it. Read with K
    // 1, the message suggests --every 10 for the gap from 1 to 11, while read with K 5 it gives no
    // such hint. The last case is a thinned run whose last kept chronon, 15, falls short of the
    // summary's 20 cycles.
    const std::vector<Refused> cases = {
        {head + "1,5,6\n21,7,8\n", "", 10, "t.csv:3: chronon 21, expected 11 (every 10th"},
        {head + "1,5,6\n11,7,8\n15,7,8\n21,7,8\n", "", 10,
         "t.csv:5: chronon 21 after chronon 15, which is not every 10th chronon"},
        {head + "1,5,6\n11,7,8\n11,7,8\n", "", 10, "t.csv:4: chronon 11, expected 21"},
        {head + "2,5,6\n", "", 10, "t.csv:2: chronon 2, expected 1"},
        // Read as a full table, a thinned one says what it may be.
        {head + "1,5,6\n11,7,8\n21,9,9\n", "", 1,
         "t.csv:3: chronon 11, expected 2 (one chronon after the last; a table written with "
         "--every 10?)"},
        // Read with another K.
        {head + "1,5,6\n11,7,8\n21,9,9\n", "", 5, "t.csv:3: chronon 11, expected 6"},
        {kLong + one + "1,2,3\n" + one + "11,2,3\n" + one + "15,2,3\n",
         kSummary + "1,5,50,3,2,12,3,0,20,ran out,20,,,,,,\n", 10,
         "t.csv:4: run 1 has 15 cycles here, 20 in s.csv:2"},
    };
    for (const Refused& c : cases) {
        try {
            Stream(c.table, c.summary, c.every);
            ADD_FAILURE() << "accepted: " << c.table;
        } catch (const TableError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
                << error.what() << "\nexpected: " << c.message;
        }
    }
}

// The rows of a run against its summary row, every chronon or thinned to chronon 1, every
// 5th after it and the last: thinned rows are held to what they can tell (the cycles, and
// no event of theirs before the summary's), never refused for the chronons they leave out.
TEST(RunTable, ThinnedRowsAreCheckedForWhatTheyTell) {
    // Builds a RunSummary from the given chronons, with 100 fish before fishGoneAt and 0 from it
    // on, and 10 sharks throughout; a fishGoneAt of 0 keeps the fish all the way.
    auto rows = [](const std::vector<std::int32_t>& chronons, std::int32_t fishGoneAt = 0) {
        RunSummary summary;
        for (const std::int32_t c : chronons) {
            summary.Add({c, fishGoneAt != 0 && c >= fishGoneAt ? 0 : 100, 10});
        }
        return summary;
    };
    std::vector<std::int32_t> every(12);
    for (std::int32_t c = 1; c <= 12; ++c) {
        every[static_cast<std::size_t>(c - 1)] = c;
    }
    // Chronon 1, every 5th after it, and the last chronon, 12.
    const std::vector<std::int32_t> thinned = {1, 6, 11, 12};
    auto said = [](std::int64_t cycles, RunEnd end, std::int32_t at) {
        return RunOutcome{cycles, end, at, std::nullopt, std::nullopt};
    };
    struct Case {
        std::string what;
        RunSummary rows;
        RunOutcome said;
        std::optional<std::string> differs;
    };
    // With the fish gone from chronon 9, the first thinned row that shows it is 11. A summary
    // placing the event at 9, among the skipped chronons, agrees. One placing it at 12, after the
    // rows already show it, or calling the run 'ran out', disagrees. With every chronon kept, the
    // rows show the event at 10 exactly, so 9 disagrees.
    const std::vector<Case> cases = {
        {"every chronon, agreeing", rows(every), said(12, RunEnd::RanOut, 12), std::nullopt},
        {"thinned, agreeing", rows(thinned), said(12, RunEnd::RanOut, 12), std::nullopt},
        {"thinned, cut short", rows(thinned), said(15, RunEnd::RanOut, 15),
         "has 12 cycles here, 15"},
        {"thinned, the fish gone at a chronon left out", rows(thinned, 9),
         said(12, RunEnd::FishExtinct, 9), std::nullopt},
        {"thinned, the fish gone before the summary says", rows(thinned, 9),
         said(12, RunEnd::FishExtinct, 12),
         "ends with 'fish extinct' at chronon 11 here, with 'fish extinct' at chronon 12"},
        {"thinned, the fish gone where the summary says they lived", rows(thinned, 9),
         said(12, RunEnd::RanOut, 12),
         "ends with 'fish extinct' at chronon 11 here, with 'ran out' at chronon 12"},
        {"every chronon, the fish gone a chronon later", rows(every, 10),
         said(12, RunEnd::FishExtinct, 9),
         "ends with 'fish extinct' at chronon 10 here, with 'fish extinct' at chronon 9"},
    };
    for (const Case& c : cases) {
        // RowsDisagreeWith returns nullopt when the rows fit, and otherwise the message without
        // any file or line prefix.
        EXPECT_EQ(RowsDisagreeWith(c.rows, 12, c.said), c.differs) << c.what;
    }
}

}  // namespace
}  // namespace kelvane
