#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "DataPackage.h"
#include "RunSchema.h"
#include "SweepCsv.h"

namespace kelvane {
namespace {

// The tables' headers are made from the run schema and must stay the bytes users' scripts
// read; the column counts the readers split rows by must be the schema's.
TEST(RunSchema, GivesTheTablesTheirHeadersAndCounts) {
    EXPECT_STREQ(SweepCsv::RunHeader(), "chronon,fish,sharks\n");
    EXPECT_STREQ(SweepCsv::LongHeader(),
                 "run,seed,fish_percent,shark_percent,fish_breed,shark_breed,fasting,variant2,"
                 "chronon,fish,sharks\n");
    EXPECT_STREQ(SweepCsv::SummaryHeader(),
                 "run,seed,fish_percent,shark_percent,fish_breed,shark_breed,fasting,variant2,"
                 "cycles,end,end_chronon,fish_min,fish_max,fish_mean,sharks_min,sharks_max,"
                 "sharks_mean\n");
    EXPECT_EQ(SweepCsv::kRunColumnCount, RunSchema::RunColumns().size());
    EXPECT_EQ(SweepCsv::kLongColumnCount,
              RunSchema::RunColumns().size() + RunSchema::CycleColumns().size());
    EXPECT_EQ(SweepCsv::kSummaryColumnCount,
              RunSchema::RunColumns().size() + RunSchema::SummaryColumns().size());
}

// Every column has one type and one description, whichever table it is in: a switch is
// boolean in the tables and in the statistics, and the statistics' means are described as
// means of the runs' means.
TEST(RunSchema, DescribesAColumnAlikeInEveryTable) {
    using Json = nlohmann::json;
    Provenance p;
    const Json package = Json::parse(
        DataPackageText(p, {{PackageResource::Kind::Summary, "s.csv"},
                            {PackageResource::Kind::Stats,
                             "st.csv",
                             {{"variant2", true}, {"runs", true}, {"fish_mean", false}}}}));
    const Json& summary = package.at("resources").at(0).at("schema").at("fields");
    const Json& stats = package.at("resources").at(1).at("schema").at("fields");
    const Json& tableVariant2 = summary.at(7);
    ASSERT_EQ(tableVariant2.at("name"), "variant2");
    EXPECT_EQ(tableVariant2.at("type"), "boolean");
    EXPECT_EQ(stats.at(0), tableVariant2);
    const Json& summaryMean =
        summary.at(SweepCsv::kRunColumnCount + RunSchema::SummaryIndex("fish_mean"));
    ASSERT_EQ(summaryMean.at("name"), "fish_mean");
    EXPECT_EQ(stats.at(2).at("name"), "fish_mean");
    EXPECT_NE(stats.at(2).at("description"), summaryMean.at("description"));
    for (const Json* fields : {&summary, &stats}) {
        for (const Json& field : *fields) {
            EXPECT_NE(field.at("description"), "(undescribed)") << field.at("name");
        }
    }
}

}  // namespace
}  // namespace kelvane
