/*
 * Tests how design files, CSV lists of parameter combinations with optional replicate counts, are
 * read, written and used. Read feeds text to ReadDesign under the name "d.csv", so each refusal
 * can be matched as "d.csv:LINE: cause". The parameterised cases check that malformed files are
 * refused. The named tests follow a design from parsing, through DesignFromPoints, Distinct and
 * WriteDesign, into a SweepPlan, and then into its PlanRecord, which must tell designs apart.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "BatchError.h"
#include "Design.h"
#include "PlanRecord.h"
#include "SweepPlan.h"

namespace kelvane::explore {
namespace {

// The last argument, 1000, is the top of the runs range, as the "runs takes 1..1000" refusal below
// shows.
std::vector<DesignRow> Read(const std::string& text, const SweepRequest& request = {}) {
    std::istringstream in(text);
    return ReadDesign(in, "d.csv", request, 1000);
}

// One malformed file: cause names the case in test listings, and text is the whole file's content.
struct RefusedCase {
    std::string cause;
    std::string text;
    std::string message;  // part of the refusal, with the file and the line
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.cause;
}

class RefusedDesignTest : public ::testing::TestWithParam<RefusedCase> {};

// Only a Refusal is caught, so a read that succeeds reaches FAIL, and any other exception escapes
// and fails the test.
TEST_P(RefusedDesignTest, NamesTheFileTheLineAndTheCause) {
    const RefusedCase& c = GetParam();
    try {
        Read(c.text);
        FAIL() << "read: " << c.text;
    } catch (const Refusal& refusal) {
        EXPECT_NE(std::string(refusal.what()).find(c.message), std::string::npos) << refusal.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, RefusedDesignTest,
    ::testing::Values(
        RefusedCase{"unknown column", "fish_breed,shark_age\n3,4\n",
                    "d.csv:1: unknown column 'shark_age'"},
        RefusedCase{"column twice", "fish_breed,fish_breed\n3,4\n", "d.csv:1: the column"},
        RefusedCase{"empty file", "", "d.csv:0: no header"},
        RefusedCase{"no rows", "fish_breed\n\n", "d.csv:2: no combinations"},
        RefusedCase{"below the limit", "fish_breed,fasting\n3,4\n1,4\n",
                    "d.csv:3: fish_breed takes 2..255, not '1'"},
        RefusedCase{"above the byte", "fasting\n256\n", "d.csv:2: fasting takes 1..255"},
        RefusedCase{"not a number", "fasting\n4.5\n", "d.csv:2: fasting takes"},
        RefusedCase{"switch beyond on", "variant2\n2\n", "d.csv:2: variant2 takes 0..1"},
        RefusedCase{"runs zero", "fasting,runs\n4,0\n", "d.csv:2: runs takes 1..1000"},
        RefusedCase{"too few values", "fasting,fish_breed\n4\n", "d.csv:2: 1 values for 2"},
        RefusedCase{"duplicate row", "fasting,runs\n4,10\n5,10\n\n4,20\n",
                    "d.csv:5: the same combination as line 2"}));

// Spaces around column names, a CRLF ending and a blank line between rows are all accepted.
// FishPercent, which the file lacks, takes the request's single value 30, and SharkBreed, set
// nowhere, falls back to Rules{}.sharkBreed.
TEST(ReadDesign, TakesColumnsInAnyOrderAndTheRequestsValuesForTheOthers) {
    SweepRequest request;
    request.SetValues(Parameter::FishPercent, {30});
    const auto rows = Read(" fasting , fish_breed,runs\r\n4,3,7\n\n9,30,1\n", request);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].values[static_cast<std::size_t>(Parameter::Fasting)], 4);
    EXPECT_EQ(rows[0].values[static_cast<std::size_t>(Parameter::FishBreed)], 3);
    EXPECT_EQ(rows[0].values[static_cast<std::size_t>(Parameter::FishPercent)], 30);
    EXPECT_EQ(rows[0].values[static_cast<std::size_t>(Parameter::SharkBreed)], Rules{}.sharkBreed);
    EXPECT_EQ(rows[0].runs, 7);
    EXPECT_EQ(rows[1].runs, 1);
}

// With two request values for Fasting and no fasting column, no single value could fill the rows,
// so the file is refused.
TEST(ReadDesign, RefusesAMissingColumnWhoseFlagGivesSeveralValues) {
    SweepRequest request;
    request.SetValues(Parameter::Fasting, {3, 4});
    EXPECT_THROW(Read("fish_breed\n3\n", request), Refusal);
}

// Row 0 has no runs count of its own and is written with WriteDesign's third argument, 3, so the
// expected rows get 3 before the comparison. Row 1 keeps its 5.
TEST(WriteDesign, ReadsBackToTheSameRows) {
    SweepRequest request;
    request.SetValues(Parameter::FishBreed, {2, 3, 4, 5});
    request.SetValues(Parameter::Variant2, {0, 1});
    auto rows = DesignFromPoints(request, {{0.0, 0.99}, {0.6, 0.2}});
    rows[1].runs = 5;
    std::ostringstream out;
    WriteDesign(out, rows, 3);
    auto back = Read(out.str());
    rows[0].runs = 3;  // written with the request's runs
    EXPECT_EQ(back, rows);
}

// A list of n values splits [0, 1) into n equal parts, and 1.0 falls into the last part. With four
// values, 0.2499 lands in part 0, 0.25 in part 1 and 0.99 in part 3. VariedParameters leaves out
// SharkBreed because it has a single value, so the one-coordinate point {0.5} picks the middle
// Fasting value, 5, and SharkBreed stays at 20.
TEST(DesignFromPoints, PicksEachValueOfAListForAnEqualShareOfTheUnitRange) {
    EXPECT_EQ(ValueAt({2, 3, 4, 5}, 0.0), 2);
    EXPECT_EQ(ValueAt({2, 3, 4, 5}, 0.2499), 2);
    EXPECT_EQ(ValueAt({2, 3, 4, 5}, 0.25), 3);
    EXPECT_EQ(ValueAt({2, 3, 4, 5}, 0.99), 5);
    EXPECT_EQ(ValueAt({2, 3, 4, 5}, 1.0), 5);  // Morris's top level
    EXPECT_EQ(ValueAt({0, 1}, 0.5), 1);
    SweepRequest request;
    request.SetValues(Parameter::Fasting, {1, 5, 9});
    request.SetValues(Parameter::SharkBreed, {20});
    EXPECT_EQ(VariedParameters(request), std::vector<Parameter>{Parameter::Fasting});
    const auto rows = DesignFromPoints(request, {{0.5}});
    EXPECT_EQ(rows[0].values[static_cast<std::size_t>(Parameter::Fasting)], 5);
    EXPECT_EQ(rows[0].values[static_cast<std::size_t>(Parameter::SharkBreed)], 20);
}

// The four points give the Fasting values 2, 1, 2, 1. Distinct keeps 2 and 1 in that order, and
// rowOf sends each original row to its kept copy.
TEST(Distinct, KeepsFirstAppearancesAndMapsEveryRowToOne) {
    SweepRequest request;
    request.SetValues(Parameter::Fasting, {1, 2});
    const auto distinct = Distinct(DesignFromPoints(request, {{0.9}, {0.1}, {0.8}, {0.2}}));
    ASSERT_EQ(distinct.rows.size(), 2u);
    EXPECT_EQ(distinct.rows[0].values[static_cast<std::size_t>(Parameter::Fasting)], 2);
    EXPECT_EQ(distinct.rowOf, (std::vector<std::size_t>{0, 1, 0, 1}));
}

// A design replaces the cross product: its rows in order, each with its own replicates,
// numbered and seeded as a grid's runs are.
TEST(SweepPlanWithDesign, NumbersTheRowsRunsInOrder) {
    // The first row keeps its own 3 replicates. The second row's runs of 0 defers to request.runs,
    // 2, which gives 3 + 2 = 5 runs, numbered 1..5 in row order. Each seed comes from the plan's
    // seed, 99, and the run number alone.
    SweepRequest request;
    request.runs = 2;
    request.SetValues(Parameter::FishBreed, {3, 4, 5});  // unused once a design is given
    request.design = Read("fish_breed,fasting,runs\n7,2,3\n9,4,1\n");
    request.design[1].runs = 0;  // the request's
    const SweepPlan plan(request, 99);
    EXPECT_EQ(plan.CombinationCount(), 2);
    ASSERT_EQ(plan.RunCount(), 5);
    const std::int64_t combinations[] = {0, 0, 0, 1, 1};
    for (std::int64_t r = 1; r <= 5; ++r) {
        const PlannedRun run = plan.Run(r);
        EXPECT_EQ(run.combination, combinations[r - 1]) << "run " << r;
        EXPECT_EQ(run.settings.fishBreed, run.combination == 0 ? 7 : 9);
        EXPECT_EQ(run.seed, RunSeed(99, static_cast<std::uint32_t>(r)));
    }
}

// A kept sweep is resumed only by the plan that made it: another design is another plan, and
// a grid's record stays as it was before designs existed.
TEST(PlanRecordOfADesign, TellsDesignsApartAndLeavesAGridsRecordAlone) {
    // Design b differs from a only in the replicates of its second row, and design c only in the
    // order of its rows. Both must change the record, and FirstDifference must point at the
    // design's line.
    SweepRequest grid;
    grid.SetValues(Parameter::Fasting, {2, 4});
    const std::string gridRecord = PlanRecord::Of(SweepPlan(grid, 5), false, false, 1, 0);
    EXPECT_EQ(gridRecord.find("design"), std::string::npos) << gridRecord;
    SweepRequest a = grid;
    a.design = Read("fasting\n2\n4\n", SweepRequest{});
    SweepRequest b = a;
    b.design[1].runs = 3;
    SweepRequest c = a;
    std::swap(c.design[0], c.design[1]);
    const std::string recordA = PlanRecord::Of(SweepPlan(a, 5), false, false, 1, 0);
    EXPECT_NE(recordA.find("\ndesign 2 rows "), std::string::npos) << recordA;
    for (const SweepRequest& other : {b, c}) {
        const std::string record = PlanRecord::Of(SweepPlan(other, 5), false, false, 1, 0);
        EXPECT_NE(record, recordA);
        EXPECT_NE(PlanRecord::FirstDifference(recordA, record).find("--design 2 rows"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace kelvane::explore
