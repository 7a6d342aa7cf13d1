#include <gtest/gtest.h>

#include "CommandFixture.h"
#include "CompressingBuffer.h"
#include "Compression.h"
#include "Plot.h"
#include "RunTable.h"
#include "XmlCheck.h"

namespace kelvane {
namespace {

using PlotCommandTest = CommandTest;

bool IsPng(const std::string& data) {
    return data.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

TEST_F(PlotCommandTest, EachFormatComesFromTheExtensionWhileRunning) {
    for (const std::vector<std::string>& plan :
         {std::vector<std::string>{"--seed", "3", "--chronons", "60"}, kSweep}) {
        const Outcome o = Run(With(plan, {"-o", "DIR/t.csv", "--plot", "DIR/p.png"}));
        ASSERT_EQ(o.exit, 0) << o.err;
        EXPECT_TRUE(IsPng(Read("p.png")));
        ASSERT_EQ(Run(With(plan, {"-o", "DIR/t.csv", "--plot", "DIR/p.PDF"})).exit, 0);
        EXPECT_EQ(Read("p.PDF").rfind("%PDF-", 0), 0u);
        ASSERT_EQ(Run(With(plan, {"-o", "DIR/t.csv", "--plot", "DIR/p.svg"})).exit, 0);
        const std::string svg = Read("p.svg");
        EXPECT_TRUE(testing::XmlCheck(svg).Ok());
    }
}

TEST_F(PlotCommandTest, DrawsFromEachKindOfTableWithoutRunning) {
    // One run's three columns, the same run's long table, a sweep with its summary and the
    // sweep's shards joined as the README shows.
    ASSERT_EQ(Run({"--seed", "3", "--chronons", "150", "-o", "DIR/one.csv"}).exit, 0);
    ASSERT_EQ(Run({"--seed", "3", "--chronons", "150", "--long", "-o", "DIR/long.csv"}).exit, 0);
    ASSERT_EQ(Run(With(kSweep, {"-o", "DIR/sweep.csv", "--summary", "DIR/s.csv"})).exit, 0);
    std::string joined;
    for (const char* shard : {"1/2", "2/2"}) {
        const Outcome part = Run(With(kSweep, {"--shard", shard, "-o", "-"}));
        ASSERT_EQ(part.exit, 0) << part.err;
        joined += part.out;  // both headers: the second is skipped
    }
    std::ofstream(dir_ / "joined.csv") << joined;
    struct Case {
        std::vector<std::string> arguments;
        std::string plot;
    };
    for (const Case& c :
         {Case{{"--from", "DIR/one.csv"}, "one.png"}, Case{{"--from", "DIR/long.csv"}, "long.pdf"},
          Case{{"--from", "DIR/sweep.csv", "--summary", "DIR/s.csv"}, "sweep.svg"},
          Case{{"--from", "DIR/joined.csv", "--quiet"}, "joined.png"}}) {
        const Outcome o = Run(With(c.arguments, {"--plot", "DIR/" + c.plot}));
        EXPECT_EQ(o.exit, 0) << c.plot << ": " << o.err;
        EXPECT_EQ(o.out, "") << "nothing runs, no table is written";
        EXPECT_FALSE(Read(c.plot).empty()) << c.plot;
    }
    EXPECT_TRUE(IsPng(Read("joined.png")));
    EXPECT_TRUE(testing::XmlCheck(Read("sweep.svg")).Ok());
}

struct BadPlot {
    std::vector<std::string> arguments;
    std::string mentions;
};

// Names the case in test listings.
void PrintTo(const BadPlot& c, std::ostream* out) {
    for (std::size_t i = 0; i < c.arguments.size(); ++i) {
        *out << (i == 0 ? "" : " ") << c.arguments[i];
    }
}

class PlotCommandErrorTest : public CommandTest, public ::testing::WithParamInterface<BadPlot> {};

TEST_P(PlotCommandErrorTest, RefusedWithOneLineExitTwoAndNothingWritten) {
    std::ofstream(dir_ / "t.csv") << "chronon,fish,sharks\n1,2592,155\n2,2760,166\n";
    std::ofstream(dir_ / "bad.csv") << "chronon,fish,sharks\n1,2592,155\n3,2760,166\n";
    std::ofstream(dir_ / "s.csv") << "run,seed\n";
    fs::create_directories(dir_ / "folder");
    const std::vector<std::string> before = Files();
    const Outcome o = Run(GetParam().arguments);
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find(Expand(GetParam().mentions)), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(Files(), before) << "a file was written or removed";
    EXPECT_EQ(Read("t.csv"), "chronon,fish,sharks\n1,2592,155\n2,2760,166\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotCommandErrorTest,
    ::testing::Values(
        BadPlot{{"--plot", "DIR/p.gif"}, "--plot takes a file ending in .png, .pdf or .svg"},
        BadPlot{{"--plot", "DIR/p"}, "--plot takes a file ending in .png, .pdf or .svg, not"},
        BadPlot{{"--from", "DIR/t.csv"}, "--from needs --plot"},
        BadPlot{{"--from", "DIR/t.csv", "--plot", "DIR/p.png", "--runs", "3"},
                "--runs does not go with --from"},
        BadPlot{{"--from", "DIR/t.csv", "--plot", "DIR/p.png", "-o", "DIR/x.csv"},
                "--output does not go with --from"},
        BadPlot{{"--from", "DIR/none.csv", "--plot", "DIR/p.png"},
                "--from: cannot read 'DIR/none.csv': No such file or directory"},
        BadPlot{{"--from", "DIR/folder", "--plot", "DIR/p.png"},
                "--from: cannot read 'DIR/folder': Is a directory"},
        BadPlot{{"--from", "DIR/bad.csv", "--plot", "DIR/p.png"},
                "--from: DIR/bad.csv:3: chronon 3, expected 2"},
        BadPlot{{"--from", "DIR/t.csv", "--plot", "DIR/p.png", "--summary", "DIR/s.csv"},
                "--summary: DIR/s.csv:1: not a summary table"},
        BadPlot{{"--from", "DIR/t.csv", "--plot", "DIR/p.png", "--summary", "DIR/none.csv"},
                "--summary: cannot read 'DIR/none.csv'"},
        BadPlot{{"--from", "DIR/t.csv", "--plot", "DIR/missing/p.png"}, "--plot: cannot write"},
        // The statistics' file, with the same checks.
        BadPlot{With(kSweep, {"-o", "DIR/x.csv", "--stats", "DIR/x.csv"}), "--stats"},
        BadPlot{With(kSweep, {"--join", "DIR/t.csv", "--stats", "DIR/s.csv"}),
                "--stats does not go with --join"},
        BadPlot{{"--from", "DIR/t.csv", "--stats", "DIR/t.csv"}, "--stats"},
        BadPlot{{"--from", "DIR/t.csv", "--stats", "DIR/missing/s.csv"}, "--stats"},
        // One run's three columns do not say its parameters.
        BadPlot{{"--from", "DIR/t.csv", "--stats", "DIR/s.csv"},
                "--stats: 'DIR/t.csv' holds one run's three columns without its parameters"}));

// Sharks that breed before they starve outlive the fish: base seed 2024 with shark breed 2
// and fasting 3 loses its fish by chronon 14 in every run, and with --no-stop about 3,450
// sharks are still there at chronon 300. Under the stop rule those runs end with the fish;
// the panel then draws nothing after the last of them, never an empty ocean made up for
// them, and with --no-stop its mean is the sharks the runs really had.
TEST_F(PlotCommandTest, SharksThatOutliveTheFishAreNotDrawnAsStarved) {
    const std::vector<std::string> sweep = {"--seed",     "2024", "--shark-breed", "2",
                                            "--fasting",  "3",    "--runs",        "4",
                                            "--chronons", "300"};
    for (const bool noStop : {true, false}) {
        std::vector<std::string> arguments = With(sweep, {"-o", "DIR/t.csv"});
        if (noStop) {
            arguments.push_back("--no-stop");
        }
        ASSERT_EQ(Run(arguments).exit, 0);
        std::ifstream in(dir_ / "t.csv");
        Plot plot(PlotContext{300, 2024, "", "", {}, true});
        ReadRunTable(in, "t.csv", plot);
        const CombinationTrack& track = plot.Combinations().begin()->second;
        ASSERT_EQ(track.runs, 4);
        EXPECT_EQ(track.Ended(RunEnd::FishExtinct), 4);
        const auto means = track.mean->Means(plot.Horizon());
        ASSERT_FALSE(means.empty());
        if (noStop) {
            EXPECT_EQ(means.back().endCycle, 300);
            EXPECT_EQ(means.back().fish, 0);
            EXPECT_GT(means.back().sharks, 3000);
            EXPECT_EQ(means.back().runsGoing, 4);
        } else {
            EXPECT_LE(means.back().endCycle, 14) << "the mean goes on past every run's end";
            // Where the last runs stopped their thousands of sharks were alive.
            EXPECT_GT(means.back().sharks, 1000);
            const auto band = track.band->Intervals();
            ASSERT_FALSE(band.empty());
            EXPECT_LE(band.back().endCycle, 14);
            EXPECT_GT(band.back().sharksHigh, 1000);
        }
    }
}

// Compressed tables and summaries go through the same checks as plain ones: a summary of
// another sweep, a shard's part against the whole sweep's summary or another base seed's
// summary is refused, exit code 2, one line with the file and line, nothing written; blank
// lines after the last frame are fine.
TEST_F(PlotCommandTest, CompressedTablesAreCheckedAsPlainOnes) {
    const std::vector<std::string> sweep = {"--seed", "4", "--fish-breed", "3,6",
                                            "--runs", "2", "--quiet",      "--chronons"};
    ASSERT_EQ(Run(With(sweep, {"30", "-o", "DIR/t.csv.gz", "--summary", "DIR/s.csv.zst"})).exit, 0);
    ASSERT_EQ(Run(With(sweep, {"20", "-o", "-", "--summary", "DIR/short.csv.gz"})).exit, 0);
    ASSERT_EQ(Run(With(sweep, {"30", "--shard", "1/2", "-o", "DIR/part.csv.zst"})).exit, 0);
    std::vector<std::string> otherSeed =
        With(sweep, {"30", "-o", "-", "--summary", "DIR/o.csv.gz"});
    otherSeed[1] = "5";
    ASSERT_EQ(Run(otherSeed).exit, 0);
    {
        std::ofstream file(dir_ / "t.csv.gz", std::ios::binary | std::ios::app);
        CompressingBuffer blank(Compression::Gzip, *file.rdbuf());
        std::ostream(&blank) << "\n\n";
        ASSERT_TRUE(blank.EndFrame());
    }
    struct Case {
        std::string table;
        std::string summary;
        std::string message;
    };
    for (const Case& c : {
             Case{"t.csv.gz", "short.csv.gz",
                  "--from: DIR/t.csv.gz:31: run 1 has 30 cycles here, 20 in DIR/short.csv.gz:2"},
             Case{"part.csv.zst", "s.csv.zst",
                  "--summary: DIR/s.csv.zst:3: run 2 is not in DIR/part.csv.zst"},
             Case{"t.csv.gz", "o.csv.gz",
                  "--summary: DIR/o.csv.gz:2: run 1 has another seed or other parameters"},
         }) {
        const std::vector<std::string> before = Files();
        const Outcome o = Run({"--from", "DIR/" + c.table, "--summary", "DIR/" + c.summary,
                               "--plot", "DIR/p.png", "--stats", "DIR/st.csv"});
        EXPECT_EQ(o.exit, 2) << c.table << " with " << c.summary;
        std::string message = c.message;
        for (auto at = message.find("DIR"); at != std::string::npos; at = message.find("DIR")) {
            message.replace(at, 3, dir_.string());
        }
        EXPECT_EQ(o.err.rfind("kelvane-batch: " + message, 0), 0u) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_EQ(Files(), before) << "a file was written";
    }
    const Outcome fits =
        Run({"--from", "DIR/t.csv.gz", "--summary", "DIR/s.csv.zst", "--plot", "DIR/p.png"});
    EXPECT_EQ(fits.exit, 0) << fits.err;
}

// A plot carries where it came from in the file itself: base seed, seed derivation, stop
// rule, plan size and the options that re-make it (PNG text chunks, SVG metadata).
TEST_F(PlotCommandTest, APlotCarriesItsProvenance) {
    ASSERT_EQ(Run(With(kSweep, {"--no-stop", "-o", "DIR/t.csv", "--plot", "DIR/p.svg"})).exit, 0);
    const std::string svg = Read("p.svg");
    EXPECT_TRUE(testing::XmlCheck(svg).Ok());
    for (const std::string part :
         {"<title>Kelvane sweep, base seed 4</title>", "key=\"Base seed\">4<",
          "key=\"Stop rule\">runs every chronon (--no-stop)<",
          "key=\"Runs\">16 of 16 in 8 combinations<", "fish-breed = 3,6\nshark-breed = 8,12\n"}) {
        EXPECT_NE(svg.find(part), std::string::npos) << part;
    }
    ASSERT_EQ(Run(With(kSweep, {"-o", "DIR/t.csv", "--plot", "DIR/p.png"})).exit, 0);
    const std::string png = Read("p.png");
    EXPECT_NE(png.find(std::string("iTXtBase seed\0\0\0\0\0", 18) + "4"), std::string::npos);
}

// A table written with --every K is refused by --from, whether K is given or recorded in
// the data package beside it: its plot and statistics are made of every chronon. Read as a
// full table it is refused at its first skipped row, saying which K it may have.
TEST_F(PlotCommandTest, AThinnedTableIsRefusedForItsPlotAndStatistics) {
    std::vector<std::string> sweep = kSweep;
    *(std::find(sweep.begin(), sweep.end(), "--chronons") + 1) = "60";
    ASSERT_EQ(
        Run(With(sweep, {"--every", "10", "-o", "DIR/t.csv.gz", "--summary", "DIR/s.csv"})).exit,
        0);
    const std::string thinned =
        "was written with --every 10 and keeps only every 10th chronon; "
        "its plot and statistics need every chronon";
    struct Case {
        std::vector<std::string> arguments;
        bool withPackage;
        std::string error;
    };
    for (const Case& c : {
             Case{{"--plot", "DIR/q.svg"}, true, thinned},
             Case{{"--every", "10", "--stats", "DIR/q.csv"}, true, thinned},
             Case{{"--every", "10", "--summary", "DIR/s.csv", "--plot", "DIR/q.svg"},
                  false,
                  thinned},
             Case{{"--every", "4", "--plot", "DIR/q.svg"},
                  true,
                  "--every 4: '" + (dir_ / "t.csv.gz.datapackage.json").string() +
                      "' records the table as written with --every 10"},
             Case{{"--plot", "DIR/q.svg"},
                  false,
                  "t.csv.gz:3: chronon 11, expected 2 (one chronon after the last; a table "
                  "written with --every 10?)"},
         }) {
        const fs::path package = dir_ / "t.csv.gz.datapackage.json";
        const fs::path aside = dir_ / "aside.json";
        if (!c.withPackage) {
            fs::rename(package, aside);
        }
        const Outcome refused = Run(With({"--from", "DIR/t.csv.gz"}, c.arguments));
        if (!c.withPackage) {
            fs::rename(aside, package);
        }
        EXPECT_EQ(refused.exit, 2);
        EXPECT_NE(refused.err.find(c.error), std::string::npos) << refused.err;
        EXPECT_FALSE(fs::exists(dir_ / "q.svg"));
        EXPECT_FALSE(fs::exists(dir_ / "q.csv"));
    }
}

}  // namespace
}  // namespace kelvane
