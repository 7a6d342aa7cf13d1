#include <gtest/gtest.h>

#include "CommandFixture.h"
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

}  // namespace
}  // namespace kelvane
