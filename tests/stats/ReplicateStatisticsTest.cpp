#include <gtest/gtest.h>

#include <sstream>

#include "ReplicateStatistics.h"
#include "StatsTable.h"

namespace kelvane::stats {
namespace {

// The cells of a CSV text, row by row.
std::vector<std::vector<std::string>> Cells(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> row;
        std::string cell;
        std::istringstream cells(line);
        while (std::getline(cells, cell, ',')) {
            row.push_back(cell);
        }
        if (!line.empty() && line.back() == ',') {
            row.emplace_back();
        }
        rows.push_back(row);
    }
    return rows;
}

std::string Cell(const std::vector<std::vector<std::string>>& rows, std::size_t row,
                 const std::string& column) {
    const auto& header = rows.front();
    const auto at = std::find(header.begin(), header.end(), column);
    EXPECT_NE(at, header.end()) << column;
    return rows.at(row).at(static_cast<std::size_t>(at - header.begin()));
}

void FeedRun(ReplicateStatistics& statistics, std::vector<std::int32_t> parameters,
             std::int32_t cycles, const RunEnding& ending) {
    statistics.BeginRun(parameters);
    for (std::int32_t c = 1; c <= cycles; ++c) {
        statistics.Cycle(1000 + 100 * (c % 10 < 5 ? 1 : -1), 200);
    }
    statistics.EndRun(ending);
}

TEST(ReplicateStatisticsTest, RowsFollowTheCombinationsFirstRuns) {
    ReplicateStatistics statistics(2);
    // Combination (3, 6) first, then (2, 6): the rows keep that order, not the sorted one.
    FeedRun(statistics, {3, 6}, 5, {RunEvent::FishExtinct, 5, 5, 10.0, 2.0});
    FeedRun(statistics, {2, 6}, 1, {RunEvent::FishExtinct, 1, 1, {}, {}});  // ends at once
    FeedRun(statistics, {3, 6}, 8, {RunEvent::RanOut, 0, 8, 14.0, 4.0});
    FeedRun(statistics, {3, 6}, 60, {RunEvent::FieldFull, 60, 60, 18.0, 6.0});
    std::ostringstream text;
    WriteStatsTable(text, {"fish_breed", "shark_breed"}, statistics);
    const auto rows = Cells(text.str());
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        EXPECT_EQ(row.size(), 2 + StatsColumns().size());
    }
    EXPECT_EQ(rows[1][0], "3");
    EXPECT_EQ(rows[2][0], "2");
    EXPECT_EQ(Cell(rows, 1, "runs"), "3");
    EXPECT_EQ(Cell(rows, 1, "fish_extinct"), "1");
    EXPECT_EQ(Cell(rows, 1, "field_full"), "1");
    EXPECT_EQ(Cell(rows, 1, "sharks_extinct"), "0");
    EXPECT_EQ(Cell(rows, 1, "sharks_extinct_low"), "0");
    EXPECT_EQ(Cell(rows, 1, "settled_runs"), "3");
    EXPECT_EQ(Cell(rows, 1, "fish_mean"), "14");
    EXPECT_EQ(Cell(rows, 1, "fish_sd"), "4");
    EXPECT_EQ(Cell(rows, 1, "sharks_mean"), "4");
    // Extinct at 5 of 3 at risk: 2/3 left, which stays above one half.
    EXPECT_EQ(Cell(rows, 1, "fish_survival_median"), "");
    // Only the 60-cycle run is long enough past its 2 settling cycles for three cycles of 10.
    EXPECT_EQ(Cell(rows, 1, "period_runs"), "1");
    EXPECT_EQ(Cell(rows, 1, "period_sd"), "");
    EXPECT_EQ(Cell(rows, 1, "lag"), "");  // the sharks never vary
    // The coexisting figures are the one run that ran out's: its means, and no period (six
    // settled cycles); the field-full run's period stays out of them.
    EXPECT_EQ(Cell(rows, 1, "fish_mean_coexisting"), "14");
    EXPECT_EQ(Cell(rows, 1, "sharks_mean_coexisting"), "4");
    EXPECT_EQ(Cell(rows, 1, "fish_sd_coexisting"), "");
    EXPECT_EQ(Cell(rows, 1, "period_runs_coexisting"), "0");
    EXPECT_EQ(Cell(rows, 1, "period_coexisting"), "");

    // One run that ends at its first chronon: everything exists that one run can give.
    EXPECT_EQ(Cell(rows, 2, "runs"), "1");
    EXPECT_EQ(Cell(rows, 2, "fish_extinct_high"), "1");
    EXPECT_EQ(Cell(rows, 2, "settled_runs"), "0");
    EXPECT_EQ(Cell(rows, 2, "fish_mean"), "");
    EXPECT_EQ(Cell(rows, 2, "fish_survival_median"), "1");
    EXPECT_EQ(Cell(rows, 2, "period"), "");
}

TEST(StatsTableTest, NumbersReadBackExactly) {
    for (const double value : {0.0, 12.0, 0.1, 1.0 / 3, 2.0 / 7 * 1e6, -7.25}) {
        EXPECT_EQ(std::stod(NumberText(value)), value) << NumberText(value);
    }
    EXPECT_EQ(NumberText(12), "12");
    EXPECT_EQ(NumberText(0.25), "0.25");
}

}  // namespace
}  // namespace kelvane::stats
