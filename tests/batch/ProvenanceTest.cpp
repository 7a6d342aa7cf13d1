#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <iterator>

#include "CommandFixture.h"
#include "CompressedInput.h"
#include "Compression.h"
#include "DataPackage.h"

namespace kelvane {
namespace {

using Json = nlohmann::json;

class ProvenanceTest : public CommandTest {
protected:
    Json Package(const std::string& name) const { return Json::parse(Read(name)); }

    // The first line of a table, compressed or not, as the names of its columns.
    std::vector<std::string> HeaderOf(const std::string& name) const {
        CompressedInput in((dir_ / name).string());
        std::string header;
        std::getline(in.Stream(), header);
        return Fields(header);
    }
};

std::vector<std::string> SchemaNames(const Json& resource) {
    std::vector<std::string> names;
    for (const Json& field : resource.at("schema").at("fields")) {
        names.push_back(field.at("name"));
        EXPECT_NE(field.at("description"), "(undescribed)") << names.back();
    }
    return names;
}

// Beside the table: every output as a resource, each table's schema naming exactly the
// columns of the file as written (compressed ones with their compression), and where the
// sweep came from.
TEST_F(ProvenanceTest, TheDescriptorListsEveryOutputAndWhereItCameFrom) {
    const Outcome done =
        Run(With(kSweep, {"--no-stop", "-o", "DIR/t.csv.zst", "--summary", "DIR/s.csv.gz",
                          "--stats", "DIR/st.csv", "--plot", "DIR/p.svg"}));
    ASSERT_EQ(done.exit, 0) << done.err;
    const Json package = Package("t.csv.zst.datapackage.json");
    // A plot among the resources: a data package, not a tabular one.
    EXPECT_EQ(package.at("profile"), "data-package");
    const Json& resources = package.at("resources");
    ASSERT_EQ(resources.size(), 4u);
    // The standard names gzip; zstd is recorded in an extension field of ours.
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> expected = {
        {"table", "t.csv.zst", "", "zstd"},
        {"summary", "s.csv.gz", "gz", ""},
        {"plot", "p.svg", "", ""},
        {"stats", "st.csv", "", ""}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [name, path, compression, ours] = expected[i];
        const Json& resource = resources[i];
        EXPECT_EQ(resource.at("name"), name);
        EXPECT_EQ(resource.at("path"), path);
        EXPECT_EQ(resource.value("compression", ""), compression) << name;
        EXPECT_EQ(resource.value("kelvane:compression", ""), ours) << name;
        EXPECT_EQ(resource.at("profile"),
                  name == "plot" ? "data-resource" : "tabular-data-resource");
        if (name != "plot") {
            EXPECT_EQ(SchemaNames(resource), HeaderOf(path)) << name;
        } else {
            EXPECT_EQ(resource.at("mediatype"), "image/svg+xml");
        }
    }
    EXPECT_EQ(resources[0].at("schema").at("primaryKey"), Json({"run", "chronon"}));
    EXPECT_EQ(resources[3].at("schema").at("primaryKey").size(), 6u);  // the parameters

    const Json& k = package.at("kelvane");
    EXPECT_EQ("kelvane-batch " + k.at("version").get<std::string>() + '\n', Run({"--version"}).out);
    EXPECT_EQ(k.at("baseSeed"), 4);
    EXPECT_EQ(k.at("combinations"), 8);
    EXPECT_EQ(k.at("runs"), 16);
    EXPECT_EQ(k.at("shardRuns"), 16);
    EXPECT_EQ(k.at("shard"), "");
    EXPECT_EQ(k.at("stopRule"), "runs every chronon (--no-stop)");
    EXPECT_LE(k.at("started").get<std::string>(), k.at("ended").get<std::string>());
    EXPECT_EQ(package.at("created"), k.at("started"));
    const std::string config = k.at("config");
    for (const char* line :
         {"seed = 4\n", "fish-breed = 3,6\n", "shark-breed = 8,12\n", "variant2 = both\n",
          "no-stop = true\n", "runs = 2\n", "output = \"t.csv.zst\"\n", "stats = \"st.csv\"\n"}) {
        EXPECT_NE(config.find(line), std::string::npos) << line << " not in\n" << config;
    }
}

// The recorded options, given back through --config in another folder, make the same
// bytes: the drawn base seed, the table's layout and the outputs' names included.
TEST_F(ProvenanceTest, TheRecordedConfigRemakesTheSameFiles) {
    fs::create_directories(dir_ / "first" / "out");
    const Outcome first =
        Run({"--fish-breed", "3,6", "--runs", "2", "--chronons", "30", "--every", "4", "-o",
             "DIR/first/t.csv.gz", "--summary", "DIR/first/out/s.csv", "--plot",
             "DIR/first/out/my plot #1.svg", "--stats", "DIR/first/st.csv"});
    ASSERT_EQ(first.exit, 0) << first.err;
    std::ofstream(dir_ / "sweep.ini")
        << Package("first/t.csv.gz.datapackage.json").at("kelvane").at("config").get<std::string>();

    fs::create_directories(dir_ / "again" / "out");
    const fs::path before = fs::current_path();
    fs::current_path(dir_ / "again");
    const Outcome again = Run({"--config", "DIR/sweep.ini"});
    fs::current_path(before);
    ASSERT_EQ(again.exit, 0) << again.err;
    EXPECT_EQ(again.err, "") << "the base seed was drawn again";
    for (const char* name :
         {"t.csv.gz", "out/s.csv", "out/my plot #1.svg", "st.csv", "t.csv.gz.datapackage.json"}) {
        ASSERT_TRUE(fs::exists(dir_ / "again" / name)) << name;
        if (std::string(name) != "t.csv.gz.datapackage.json") {
            EXPECT_EQ(Read(std::string("again/") + name), Read(std::string("first/") + name))
                << name;
        }
    }
    EXPECT_EQ(Package("again/t.csv.gz.datapackage.json").at("kelvane").at("config"),
              Package("first/t.csv.gz.datapackage.json").at("kelvane").at("config"));
}

// Shards in one folder keep a descriptor each; their join describes the whole sweep as one
// machine's, and a table on standard output has none.
TEST_F(ProvenanceTest, ShardsAndTheirJoinAreDescribedEach) {
    for (const char* shard : {"1", "2"}) {
        const std::string part = std::string("DIR/part-") + shard + ".csv";
        ASSERT_EQ(Run(With(kSweep, {"--shard", std::string(shard) + "/2", "-o", part})).exit, 0);
        const Json k =
            Package(std::string("part-") + shard + ".csv.datapackage.json").at("kelvane");
        EXPECT_EQ(k.at("shard"), std::string(shard) + "/2");
        EXPECT_EQ(k.at("shardRuns"), 8);
        EXPECT_NE(k.at("config").get<std::string>().find("shard = " + std::string(shard) + "/2"),
                  std::string::npos);
    }
    const Outcome joined =
        Run(With(kSweep, {"--join", "DIR/part-1.csv", "DIR/part-2.csv", "-o", "DIR/all.csv"}));
    ASSERT_EQ(joined.exit, 0) << joined.err;
    const Json k = Package("all.csv.datapackage.json").at("kelvane");
    EXPECT_EQ(k.at("shard"), "");
    EXPECT_EQ(k.at("shardRuns"), 16);
    EXPECT_EQ(k.at("config").get<std::string>().find("shard"), std::string::npos);

    const std::vector<std::string> before = Files();
    ASSERT_EQ(Run(With(kSweep, {"-o", "-"})).exit, 0);
    EXPECT_EQ(Files(), before);
}

TEST_F(ProvenanceTest, AnOutputNamingTheDescriptorIsRefused) {
    const Outcome o =
        Run(With(kSweep, {"-o", "DIR/t.csv", "--summary", "DIR/t.csv.datapackage.json"}));
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find("-o's data package"), std::string::npos) << o.err;
    EXPECT_EQ(Files(), std::vector<std::string>{});
}

struct ConfigCase {
    std::string text;
    std::string message;  // after "kelvane-batch: --config: DIR/c.ini:"
};

// Names the case in test listings.
void PrintTo(const ConfigCase& c, std::ostream* out) {
    *out << c.message.substr(0, c.message.find(" ("));
}

class ConfigRefusalTest : public CommandTest, public ::testing::WithParamInterface<ConfigCase> {};

// Every mistake in a config file is one line naming the file, the line and the cause, with
// exit code 2 and nothing written.
TEST_P(ConfigRefusalTest, NamesTheFileAndTheLine) {
    std::ofstream(dir_ / "c.ini") << GetParam().text;
    const Outcome o = Run({"--config", "DIR/c.ini", "-o", "DIR/t.csv"});
    EXPECT_EQ(o.exit, 2);
    EXPECT_EQ(o.err, Expand("kelvane-batch: --config: DIR/c.ini:") + GetParam().message + '\n');
    EXPECT_EQ(Files(), std::vector<std::string>{"c.ini"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigRefusalTest,
    ::testing::Values(
        ConfigCase{"seed = 1\nfish-bread = 3\n",
                   "2: unknown option 'fish-bread' (did you mean 'fish-breed'?)"},
        ConfigCase{"# a\nseed = 1\n[more]\nseed = 2\n",
                   "4: seed is given again (first on line 2); give it once"},
        ConfigCase{"\n\nruns = 0\n", "3: --runs takes a whole number from 1 to 1000000, not '0'"},
        ConfigCase{"fish-breed = [3, 3:2]\n",
                   "1: --fish-breed takes a whole number from 2 to 255 (or a list a,b,c or a "
                   "range from:to[:step] of them), not '3,3:2': the range 3:2 is empty"},
        ConfigCase{"no-stop = maybe\n", "1: --no-stop takes true or false, not 'maybe'"},
        ConfigCase{"config = other.ini\n",
                   "1: unknown option 'config' (see --help; names are written without dashes)"}));

// A byte-order mark, comments, sections and Windows line ends read as the options they
// hold; the command line still wins.
TEST_F(ProvenanceTest, AConfigFileAsEditorsWriteIt) {
    std::ofstream(dir_ / "c.ini") << "\xEF\xBB\xBF; kept with the data\r\n[sweep]\r\n"
                                     "seed = 4   # the base seed\r\nchronons = 12\r\n"
                                     "fish-breed = [3, 6]\r\nshark-breed = 8:12:4\r\n"
                                     "variant2 = both\r\nruns = 9\r\nlong = false\r\n";
    const Outcome fromFile = Run({"--config", "DIR/c.ini", "--runs", "2", "-o", "DIR/a.csv"});
    ASSERT_EQ(fromFile.exit, 0) << fromFile.err;
    ASSERT_EQ(Run(With(kSweep, {"-o", "DIR/b.csv"})).exit, 0);
    EXPECT_EQ(Read("a.csv"), Read("b.csv"));
}

// A table drawn again takes from its data package what its rows do not say: the drawn base
// seed, the stop rule and the plan's size, in the plot's heading and metadata alike.
TEST_F(ProvenanceTest, DrawingFromATableRestoresWhatItsPackageRecords) {
    const Outcome sweep = Run({"--fish-breed", "3,6", "--runs", "2", "--chronons", "20",
                               "--no-stop", "-o", "DIR/t.csv.gz", "--plot", "DIR/sweep.svg"});
    ASSERT_EQ(sweep.exit, 0) << sweep.err;
    const std::string seed = std::to_string(
        Package("t.csv.gz.datapackage.json").at("kelvane").at("baseSeed").get<std::uint32_t>());
    const Outcome drawn = Run({"--from", "DIR/t.csv.gz", "--plot", "DIR/from.svg"});
    ASSERT_EQ(drawn.exit, 0) << drawn.err;
    const std::string svg = Read("from.svg");
    for (const std::string& part :
         {"<title>Kelvane sweep, base seed " + seed + "</title>", "key=\"Base seed\">" + seed + "<",
          std::string("key=\"Stop rule\">runs every chronon (--no-stop)<"),
          std::string("key=\"Runs\">4 of 4 in 2 combinations<")}) {
        EXPECT_NE(svg.find(part), std::string::npos) << part;
    }
    // Without its package the table says none of it.
    fs::rename(dir_ / "t.csv.gz.datapackage.json", dir_ / "elsewhere.json");
    ASSERT_EQ(Run({"--from", "DIR/t.csv.gz", "--plot", "DIR/alone.svg"}).exit, 0);
    EXPECT_EQ(Read("alone.svg").find("key=\"Base seed\""), std::string::npos);

    // A single run's three columns take their seed from it too.
    ASSERT_EQ(Run({"--seed", "77", "--chronons", "20", "-o", "DIR/one.csv"}).exit, 0);
    ASSERT_EQ(Run({"--from", "DIR/one.csv", "--plot", "DIR/one.svg"}).exit, 0);
    EXPECT_NE(Read("one.svg").find("<title>Kelvane run, seed 77</title>"), std::string::npos);
}

struct Mismatch {
    std::string what;
    std::function<void(const fs::path& dir)> change;  // of t.csv or its package
    std::string message;                              // after "kelvane-batch: --from: "
};

// Names the case in test listings.
void PrintTo(const Mismatch& c, std::ostream* out) {
    *out << c.what;
}

class RecordedPlanTest : public CommandTest, public ::testing::WithParamInterface<Mismatch> {};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Replace(const fs::path& path, const std::string& from, const std::string& to) {
    std::string text = ReadAll(path);
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    std::ofstream(path, std::ios::binary) << text;
}

// A table that does not hold the plan its package records is refused naming both, with
// exit code 2 and nothing written.
TEST_P(RecordedPlanTest, IsRefusedNamingTheTableAndThePackage) {
    ASSERT_EQ(Run({"--seed", "5", "--fish-breed", "3,6", "--runs", "2", "--chronons", "10", "-o",
                   "DIR/t.csv"})
                  .exit,
              0);
    GetParam().change(dir_);
    const std::vector<std::string> before = Files();
    const Outcome o = Run({"--from", "DIR/t.csv", "--plot", "DIR/p.svg"});
    EXPECT_EQ(o.exit, 2) << GetParam().what;
    // One line, beginning with what is known of it.
    std::string expected = "kelvane-batch: --from: " + GetParam().message;
    for (std::string last; last != expected;) {
        last = expected;
        expected = Expand(expected);
    }
    EXPECT_EQ(o.err.substr(0, expected.size()), expected) << GetParam().what;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(Files(), before);
}

const std::string kDoesNotFit =
    "'DIR/t.csv' does not fit the plan its data package 'DIR/t.csv.datapackage.json' records: ";

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordedPlanTest,
    ::testing::Values(
        Mismatch{"the last run cut off",
                 [](const fs::path& dir) {
                     std::string text = ReadAll(dir / "t.csv");
                     text.resize(text.find("\n4,"));
                     std::ofstream(dir / "t.csv") << text << '\n';
                 },
                 kDoesNotFit + "it holds 3 runs, not the plan's 4"},
        Mismatch{"a package of more replicates",
                 [](const fs::path& dir) {
                     Replace(dir / "t.csv.datapackage.json", "runs = 2", "runs = 3");
                 },
                 kDoesNotFit + "it holds run 3 (seed "},
        Mismatch{"a package of another base seed",
                 [](const fs::path& dir) {
                     Replace(dir / "t.csv.datapackage.json", "\"baseSeed\": 5", "\"baseSeed\": 6");
                 },
                 kDoesNotFit + "it holds run 1 (seed "},
        Mismatch{"a package that is no JSON",
                 [](const fs::path& dir) { std::ofstream(dir / "t.csv.datapackage.json") << "{"; },
                 "'DIR/t.csv.datapackage.json' is not a data package of kelvane-batch: "},
        Mismatch{"a package with options no longer taken",
                 [](const fs::path& dir) {
                     Replace(dir / "t.csv.datapackage.json", "runs = 2", "replicates = 2");
                 },
                 "'DIR/t.csv.datapackage.json' records options this kelvane-batch does not take: "
                 "DIR/t.csv.datapackage.json (its config):"}));

}  // namespace
}  // namespace kelvane
