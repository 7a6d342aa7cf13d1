// The population graph's data without a screen: every chronon recorded once, bounded
// memory that keeps every extreme, and a fresh start with a new population.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PopulationSeries.h"

namespace kelvane::testing {
namespace {

// Counts that make every chronon tell: fish rise with the chronon, sharks fall.
std::int32_t FishAt(std::int32_t chronon) {
    return 1000 + chronon;
}
std::int32_t SharksAt(std::int32_t chronon) {
    return 5000 - chronon;
}

void RecordRun(PopulationSeries& series, std::int32_t from, std::int32_t to) {
    for (std::int32_t c = from; c <= to; ++c) {
        series.Record(c, FishAt(c), SharksAt(c));
    }
}

// The spans cover 1 .. last without a gap or an overlap, and each holds the extremes and
// the last counts of exactly the chronons it covers.
void ExpectCovers(const PopulationSeries& series, std::int32_t last) {
    std::int32_t next = 1;
    for (const PopulationSpan& span : series.Spans()) {
        ASSERT_EQ(span.firstChronon, next);
        ASSERT_EQ(span.chronons, span.lastChronon - span.firstChronon + 1);
        EXPECT_EQ(span.fishLowest, FishAt(span.firstChronon));
        EXPECT_EQ(span.fishHighest, FishAt(span.lastChronon));
        EXPECT_EQ(span.sharksLowest, SharksAt(span.lastChronon));
        EXPECT_EQ(span.sharksHighest, SharksAt(span.firstChronon));
        EXPECT_EQ(span.fishLast, FishAt(span.lastChronon));
        EXPECT_EQ(span.sharksLast, SharksAt(span.lastChronon));
        next = span.lastChronon + 1;
    }
    EXPECT_EQ(next, last + 1);
    EXPECT_EQ(series.FishPeak(), FishAt(last));
    EXPECT_EQ(series.SharkPeak(), SharksAt(1));
}

TEST(PopulationSeriesTest, ABoundedSeriesKeepsEveryChrononInSpansOfDoublingWidth) {
    struct Case {
        std::size_t capacity;
        std::int32_t chronons;
        std::size_t spans;
        std::int32_t width;
    };
    const std::vector<Case> cases = {
        {8, 1, 1, 1},    {8, 8, 8, 1},  {8, 9, 5, 2},
        {8, 16, 8, 2},   {8, 17, 5, 4}, {8, 1000, 8, 128},
        {7, 100, 7, 16}, {2, 5, 2, 4},  {1024, 100000, 782, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.capacity) + " spans, " + std::to_string(c.chronons) +
                     " chronons");
        PopulationSeries series(c.capacity);
        RecordRun(series, 1, c.chronons);
        EXPECT_LE(series.Spans().size(), c.capacity);
        EXPECT_EQ(series.Spans().size(), c.spans);
        EXPECT_EQ(series.SpanWidth(), c.width);
        ExpectCovers(series, c.chronons);
    }
}

// A repaint shows the chronon again: nothing is added. A new population or an emptied
// field shows chronon 1 again: the series starts over, also when it held chronon 1 alone.
TEST(PopulationSeriesTest, ARepaintAddsNothingAndChronon1AgainStartsOver) {
    PopulationSeries series(8);
    RecordRun(series, 1, 20);
    const std::uint64_t before = series.Revision();
    series.Record(20, FishAt(20), SharksAt(20));
    EXPECT_GT(series.Revision(), before);
    ExpectCovers(series, 20);

    series.Record(1, 0, 0);  // "Delete game field"
    ASSERT_EQ(series.Spans().size(), 1u);
    EXPECT_EQ(series.SpanWidth(), 1);
    EXPECT_EQ(series.FishPeak(), 0);
    EXPECT_EQ(series.SharkPeak(), 0);

    series.Record(1, 2592, 155);  // "Initial situation" right after it
    ASSERT_EQ(series.Spans().size(), 1u);
    const PopulationSpan& only = series.Spans().front();
    EXPECT_EQ(only.fishLowest, 2592);
    EXPECT_EQ(only.sharksLowest, 155);
    EXPECT_EQ(series.FishPeak(), 2592);

    PopulationSeries fresh(8);
    RecordRun(fresh, 1, 30);
    RecordRun(fresh, 1, 12);  // a run from a new population
    ExpectCovers(fresh, 12);
}

// The exact log behind the table of a run: every chronon from 1 once, a repaint replacing
// its chronon, a restart emptying it, a series begun elsewhere than chronon 1 not logged,
// and a full log keeping its first chronons.
TEST(PopulationSeriesLogTest, KeepsEveryChrononOfTheRunFromItsStart) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> chronons;  // recorded in this order
        std::size_t limit;
        std::vector<std::int32_t> logged;  // the chronons the log then holds, in order
    };
    const Case cases[] = {
        {"a run", {1, 2, 3, 4}, 100, {1, 2, 3, 4}},
        {"a repaint", {1, 2, 2, 3, 3}, 100, {1, 2, 3}},
        {"a new population", {1, 2, 3, 1, 2}, 100, {1, 2}},
        {"opened during a run", {7, 8, 9}, 100, {}},
        {"a full log", {1, 2, 3, 4, 5, 5}, 3, {1, 2, 3}},
        {"a full log, then a new population", {1, 2, 3, 4, 1, 2}, 3, {1, 2}},
    };
    for (const Case& c : cases) {
        PopulationSeries series(1024, c.limit);
        for (const std::int32_t chronon : c.chronons) {
            series.Record(chronon, FishAt(chronon), SharksAt(chronon));
        }
        ASSERT_EQ(series.Log().size(), c.logged.size()) << c.name;
        for (std::size_t i = 0; i < c.logged.size(); ++i) {
            EXPECT_EQ(series.Log()[i].fish, FishAt(c.logged[i])) << c.name << ", entry " << i;
            EXPECT_EQ(series.Log()[i].sharks, SharksAt(c.logged[i])) << c.name << ", entry " << i;
        }
    }
}

}  // namespace
}  // namespace kelvane::testing
