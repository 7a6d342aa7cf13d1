#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "BatchOptions.h"
#include "CommandFixture.h"
#include "Plot.h"
#include "RunPlot.h"
#include "RunTable.h"
#include "SweepPlan.h"

namespace kelvane {
namespace {

// One set of options and how its files come about: by one process, or by two shards joined.
struct OptionSet {
    std::string name;
    std::vector<std::string> options;
    bool shards = false;
};

const std::vector<OptionSet> kOptionSets = {
    {"over-asking percentages",
     {"--seed", "5", "--fish-percent", "90,120", "--shark-percent", "20", "--chronons", "40"}},
    {"no sharks placed",  // the fish fill the field first
     {"--seed", "6", "--fish-percent", "100", "--shark-percent", "1", "--chronons", "30",
      "--no-stop"}},
    {"both variants", {"--seed", "7", "--variant2", "both", "--runs", "2", "--chronons", "60"}},
    {"no stop", {"--seed", "8", "--fish-breed", "2,9", "--chronons", "150", "--no-stop"}},
    {"a single run", {"--seed", "9", "--chronons", "120"}},
    {"a single run, long table", {"--seed", "9", "--chronons", "120", "--long"}},
    {"shards joined", kSweep, true},
};

using RoundTripTest = CommandTest;

// The plot of the written files as the live run's plot sees its runs: the table streamed
// through the reader into a plot with the plan's heading. A table of one run's three
// columns takes its seed and parameters from its summary.
std::string DrawnFromFiles(const std::vector<std::string>& options, const fs::path& table,
                           const fs::path& summary) {
    const ParsedArguments parsed = ParseBatchArguments(options);
    const SweepPlan plan(parsed.request, *parsed.request.seed);
    Plot plot(PlotContextOf(plan));
    std::ifstream in(table, std::ios::binary);
    std::map<std::int64_t, SummaryRow> rows;
    const bool threeColumns = !plan.IsSweep() && !parsed.request.longTable;
    if (threeColumns) {
        std::ifstream summaryIn(summary, std::ios::binary);
        rows = ReadSummaryTable(summaryIn, summary.string());
    }
    ReadRunTable(in, table.string(), plot, threeColumns ? &rows : nullptr, summary.string());
    std::ostringstream drawn;
    DrawPlot(plot, drawn, "drawn.png");
    return drawn.str();
}

TEST_F(RoundTripTest, EverythingWrittenReadsBackAndDrawsTheLivePlotByteForByte) {
    const std::vector<std::string> files = {"-o", "DIR/t.csv", "--summary", "DIR/s.csv"};
    for (const OptionSet& set : kOptionSets) {
        SCOPED_TRACE(set.name);
        const Outcome live = Run(With(With(set.options, files), {"--plot", "DIR/live.png"}));
        ASSERT_EQ(live.exit, 0) << live.err;
        if (set.shards) {
            // The same files again from two shards and their join.
            const std::string whole = Read("t.csv") + Read("s.csv");
            for (const char* shard : {"1", "2"}) {
                const std::string part = std::string("DIR/part") + shard;
                const Outcome o =
                    Run(With(set.options, {"--shard", std::string(shard) + "/2", "-o",
                                           part + ".csv", "--summary", part + "-summary.csv"}));
                ASSERT_EQ(o.exit, 0) << o.err;
            }
            const Outcome joined =
                Run(With(With(set.options, {"--join", "DIR/part2.csv", "DIR/part1-summary.csv",
                                            "DIR/part1.csv", "DIR/part2-summary.csv"}),
                         files));
            ASSERT_EQ(joined.exit, 0) << joined.err;
            EXPECT_EQ(Read("t.csv") + Read("s.csv"), whole);
        }
        // --from reads back everything written, with its summary and without.
        for (const std::vector<std::string>& from :
             {std::vector<std::string>{"--from", "DIR/t.csv", "--summary", "DIR/s.csv", "--plot",
                                       "DIR/from.png"},
              std::vector<std::string>{"--from", "DIR/t.csv", "--plot", "DIR/from.svg"}}) {
            const Outcome o = Run(from);
            EXPECT_EQ(o.exit, 0) << o.err;
        }
        const std::string drawn = DrawnFromFiles(set.options, dir_ / "t.csv", dir_ / "s.csv");
        EXPECT_TRUE(drawn == Read("live.png")) << "the plot of the files differs from the live one";
    }
}

}  // namespace
}  // namespace kelvane
