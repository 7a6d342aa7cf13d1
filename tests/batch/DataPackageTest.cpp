/*
 * Tests the JSON descriptor that DataPackageText writes for a batch run's outputs. It holds one
 * resource per output file, a schema for each table built from its CSV header, and the run's
 * provenance under a "kelvane" key. Example supplies a fully filled Provenance. The tests inspect
 * the parsed text, write it out and read it back with ReadDataPackage, check that broken
 * descriptors are refused with the path named, and check how descriptor and resource paths are
 * formed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "CommandFixture.h"
#include "DataPackage.h"
#include "SweepCsv.h"

namespace kelvane {
namespace {

using Json = nlohmann::json;

// Every field is set so each can be checked after writing and reading back; movieEvery keeps its
// default, which is checked as 0.
Provenance Example() {
    Provenance p;
    p.version = "0.1.0";
    p.baseSeed = 42;
    p.seedDerivation = "feistel-4";
    p.combinations = 35;
    p.runs = 105;
    p.shardRuns = 105;
    p.chronons = 2000;
    p.stopAtExtinction = false;
    p.every = 10;
    p.snapshotEvery = 50;
    p.config = "seed = 42\nchronons = 2000\nno-stop = true\n";
    p.started = "2026-12-14T16:20:05Z";
    p.ended = "2026-12-14T16:21:40Z";
    return p;
}

// Also fails on any field whose description is the placeholder "(undescribed)", so every column
// must carry a real description.
std::vector<std::string> Names(const Json& schema) {
    std::vector<std::string> names;
    for (const Json& field : schema.at("fields")) {
        names.push_back(field.at("name"));
        EXPECT_NE(field.at("description"), "(undescribed)") << names.back();
    }
    return names;
}

std::vector<std::string> HeaderNames(std::string header) {
    // The header strings end in a newline; without this the last column name would carry '\n'.
    header.pop_back();  // the newline
    return Fields(header);
}

// Each table is a tabular resource whose schema lists exactly the columns of its header,
// each typed and described; the plot is a resource with its media type; the provenance is
// all there, with the start time as the package's creation.
TEST(DataPackage, DescribesEveryOutputAndWhereItCameFrom) {
    const Json package =
        Json::parse(DataPackageText(Example(), {{PackageResource::Kind::LongTable, "sweep.csv"},
                                                {PackageResource::Kind::Summary, "summary.csv"},
                                                {PackageResource::Kind::Plot, "sweep.png"}}));
    // A single non-table resource makes the whole package the general profile. With only a table,
    // it is tabular, as the next check shows.
    EXPECT_EQ(package.at("profile"), "data-package");  // the plot is no table
    EXPECT_EQ(package.at("resources").at(2).at("profile"), "data-resource");
    EXPECT_EQ(Json::parse(DataPackageText(Example(), {{PackageResource::Kind::Summary, "s.csv"}}))
                  .at("profile"),
              "tabular-data-package");
    EXPECT_EQ(package.at("created"), "2026-12-14T16:20:05Z");
    const Json& resources = package.at("resources");
    ASSERT_EQ(resources.size(), 3u);
    EXPECT_EQ(resources[0].at("path"), "sweep.csv");
    EXPECT_EQ(Names(resources[0].at("schema")), HeaderNames(SweepCsv::LongHeader()));
    // The long table is keyed by run and chronon together.
    EXPECT_EQ(resources[0].at("schema").at("primaryKey"), Json({"run", "chronon"}));
    EXPECT_EQ(Names(resources[1].at("schema")), HeaderNames(SweepCsv::SummaryHeader()));
    // Empty cells in the summary count as missing values.
    EXPECT_EQ(resources[1].at("schema").at("missingValues"), Json({""}));
    EXPECT_EQ(resources[2].at("mediatype"), "image/png");
    EXPECT_FALSE(resources[2].contains("schema"));
    const Json& k = package.at("kelvane");
    EXPECT_EQ(k.at("baseSeed"), 42);
    EXPECT_EQ(k.at("runs"), 105);
    // With stopAtExtinction off, the stop rule is also spelled out as text that names --no-stop.
    EXPECT_EQ(k.at("stopRule"), "runs every chronon (--no-stop)");
    EXPECT_EQ(k.at("stopAtExtinction"), false);
    EXPECT_EQ(k.at("seedDerivation"), "feistel-4");
    EXPECT_EQ(k.at("every"), 10);
    EXPECT_EQ(k.at("snapshotEvery"), 50);
    EXPECT_EQ(k.at("movieEvery"), 0);
    EXPECT_EQ(k.at("ended"), "2026-12-14T16:21:40Z");
    EXPECT_EQ(k.at("config"), "seed = 42\nchronons = 2000\nno-stop = true\n");
}

TEST(DataPackage, IsReadBackAsWritten) {
    const std::string path = ::testing::TempDir() + "/read-back.datapackage.json";
    {
        // The stream lives in its own block so the file is closed and flushed before it is read
        // back.
        std::ofstream out(path);
        out << DataPackageText(Example(), {{PackageResource::Kind::RunTable, "run.csv"}});
    }
    const ReadPackage read = ReadDataPackage(path);
    EXPECT_EQ(read.provenance.baseSeed, 42u);
    EXPECT_EQ(read.provenance.config, Example().config);
    EXPECT_FALSE(read.provenance.stopAtExtinction);
    EXPECT_EQ(read.provenance.every, 10);
    EXPECT_EQ(read.provenance.snapshotEvery, 50);
    ASSERT_EQ(read.resources.size(), 1u);
    EXPECT_EQ(read.resources[0].kind, PackageResource::Kind::RunTable);
    std::filesystem::remove(path);
}

TEST(DataPackage, RefusesADescriptorItCannotUseNamingTheFile) {
    const std::string path = ::testing::TempDir() + "/broken.datapackage.json";
    // One text is unfinished JSON and the other is valid JSON with an empty resource list. Both
    // must be refused with a message that starts with the quoted path.
    for (const std::string text : {"{\"resources\": [", "{\"resources\": []}"}) {
        {
            std::ofstream out(path);
            out << text;
        }
        try {
            ReadDataPackage(path);
            FAIL() << text;
        } catch (const DataPackageError& error) {
            EXPECT_TRUE(
                std::string(error.what()).starts_with("'" + path + "' is not a data package"))
                << error.what();
        }
    }
    std::filesystem::remove(path);
}

TEST(DataPackage, SitsBesideItsTable) {
    // The descriptor name is the whole table name plus ".datapackage.json", so a ".gz" ending
    // stays in it.
    EXPECT_EQ(DataPackagePathFor("out/sweep.csv"), "out/sweep.csv.datapackage.json");
    EXPECT_EQ(DataPackagePathFor("sweep.csv.gz"), "sweep.csv.gz.datapackage.json");
    // Paths become relative to the descriptor's folder, with "." and ".." removed:
    // "./out/a/../s.csv" seen from out/ is "s.csv", and a sibling folder needs "../".
    EXPECT_EQ(ResourcePath("out/sweep.csv", "out/sweep.datapackage.json"), "sweep.csv");
    EXPECT_EQ(ResourcePath("plots/p.svg", "out/sweep.datapackage.json"), "../plots/p.svg");
    EXPECT_EQ(ResourcePath("./out/a/../s.csv", "out/t.datapackage.json"), "s.csv");
}

// The statistics' columns are typed by what they hold and their intervals described from
// the value they bound; the parameters before "runs" are the key.
TEST(DataPackage, DescribesTheStatisticsByTheirColumns) {
    // Only fish_breed ends up in the key, though runs is flagged the same way. runs is typed
    // integer and fish_mean number.
    const Json package =
        Json::parse(DataPackageText(Example(), {{PackageResource::Kind::Stats,
                                                 "st.csv.gz",
                                                 {{"fish_breed", true},
                                                  {"runs", true},
                                                  {"fish_mean", false},
                                                  {"fish_mean_low", false},
                                                  {"fish_mean_coexisting_low", false}}}}));
    const Json& resource = package.at("resources").at(0);
    // The ".gz" ending of the path produces the compression entry.
    EXPECT_EQ(resource.at("compression"), "gz");
    EXPECT_EQ(resource.at("schema").at("primaryKey"), Json({"fish_breed"}));
    const Json& fields = resource.at("schema").at("fields");
    EXPECT_EQ(fields[1].at("type"), "integer");
    EXPECT_EQ(fields[2].at("type"), "number");
    // The "_low" suffix is removed to name the column the interval bounds; "_coexisting" stays
    // part of that name.
    EXPECT_EQ(fields[3].at("description"), "lower end of the 95 % interval of fish_mean");
    EXPECT_EQ(fields[4].at("description"),
              "lower end of the 95 % interval of fish_mean_coexisting");
}

}  // namespace
}  // namespace kelvane
