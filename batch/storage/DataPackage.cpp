#include "DataPackage.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "FileBuffer.h"
#include "SweepCsv.h"

namespace kelvane {

namespace {

using Json = nlohmann::ordered_json;

// What each column of the tables holds; the headers say which columns a table has.
struct Column {
    const char* type;
    const char* description;
};

const std::map<std::string, Column>& Columns() {
    static const std::map<std::string, Column> columns = {
        {"run", {"integer", "number of the run in its sweep, from 1"}},
        {"seed", {"integer", "seed of the run's generator: --seed with it re-runs the run alone"}},
        {"fish_percent", {"integer", "initial fish share of the field in percent"}},
        {"shark_percent", {"integer", "initial shark share of the field in percent"}},
        {"fish_breed", {"integer", "breeding age of fish"}},
        {"shark_breed", {"integer", "breeding age of sharks"}},
        {"fasting", {"integer", "fasting counter at which a shark starves"}},
        {"variant2", {"boolean", "game variant 2: a meal lowers the fasting counter by 4"}},
        {"chronon", {"integer", "the chronon the counts were shown at"}},
        {"fish", {"integer", "fish on the field"}},
        {"sharks", {"integer", "sharks on the field"}},
        {"cycles", {"integer", "cycles the run ran"}},
        {"end", {"string", "the first event the counts showed, or 'ran out'"}},
        {"end_chronon", {"integer", "chronon of that event, or the last chronon"}},
        {"fish_min", {"integer", "fewest fish after the first 100 cycles (empty: none)"}},
        {"fish_max", {"integer", "most fish after the first 100 cycles (empty: none)"}},
        {"fish_mean", {"number", "mean fish after the first 100 cycles (empty: none)"}},
        {"sharks_min", {"integer", "fewest sharks after the first 100 cycles (empty: none)"}},
        {"sharks_max", {"integer", "most sharks after the first 100 cycles (empty: none)"}},
        {"sharks_mean", {"number", "mean sharks after the first 100 cycles (empty: none)"}},
    };
    return columns;
}

std::vector<std::string> HeaderColumns(std::string header) {
    if (!header.empty() && header.back() == '\n') {
        header.pop_back();
    }
    std::vector<std::string> names;
    std::istringstream in(header);
    for (std::string name; std::getline(in, name, ',');) {
        names.push_back(name);
    }
    return names;
}

Json Schema(const std::string& header, std::vector<std::string> key) {
    Json fields = Json::array();
    for (const std::string& name : HeaderColumns(header)) {
        const auto found = Columns().find(name);
        // Every column written has its description here: a new one without it is a bug.
        const Column column =
            found != Columns().end() ? found->second : Column{"string", "(undescribed)"};
        Json field = {{"name", name}, {"type", column.type}, {"description", column.description}};
        if (name == "variant2") {
            field["trueValues"] = {"1"};
            field["falseValues"] = {"0"};
        }
        if (name == "end") {
            field["constraints"] = {
                {"enum", {"fish extinct", "field full of fish", "sharks extinct", "ran out"}}};
        }
        fields.push_back(field);
    }
    return {{"fields", fields}, {"primaryKey", key}, {"missingValues", {""}}};
}

const char* KindName(PackageResource::Kind kind) {
    switch (kind) {
        case PackageResource::Kind::RunTable:
            return "run";
        case PackageResource::Kind::LongTable:
            return "table";
        case PackageResource::Kind::Summary:
            return "summary";
        case PackageResource::Kind::Plot:
            break;
    }
    return "plot";
}

Json Resource(const PackageResource& resource) {
    Json json = {{"name", KindName(resource.kind)}, {"path", resource.path}};
    if (resource.kind == PackageResource::Kind::Plot) {
        const std::string extension = std::filesystem::path(resource.path).extension().string();
        const std::string format = extension.empty() ? "" : extension.substr(1);
        json["format"] = format;
        json["mediatype"] = format == "png"   ? "image/png"
                            : format == "pdf" ? "application/pdf"
                                              : "image/svg+xml";
        return json;
    }
    json["profile"] = "tabular-data-resource";
    json["format"] = "csv";
    json["mediatype"] = "text/csv";
    json["encoding"] = "utf-8";
    json["dialect"] = {{"delimiter", ","}, {"lineTerminator", "\n"}, {"header", true}};
    switch (resource.kind) {
        case PackageResource::Kind::RunTable:
            json["schema"] = Schema("chronon,fish,sharks", {"chronon"});
            break;
        case PackageResource::Kind::LongTable:
            json["schema"] = Schema(SweepCsv::LongHeader(), {"run", "chronon"});
            break;
        default:
            json["schema"] = Schema(SweepCsv::SummaryHeader(), {"run"});
            break;
    }
    return json;
}

}  // namespace

std::string Provenance::StopRuleText() const {
    return stopAtExtinction ? "stops when the fish die out or fill the field"
                            : "runs every chronon (--no-stop)";
}

std::string DataPackageText(const Provenance& p, const std::vector<PackageResource>& resources) {
    Json package;
    package["profile"] = "tabular-data-package";
    package["name"] = "kelvane-sweep";
    package["title"] = "kelvane-batch sweep, base seed " + std::to_string(p.baseSeed);
    package["created"] = p.started;
    Json list = Json::array();
    for (const PackageResource& resource : resources) {
        list.push_back(Resource(resource));
    }
    package["resources"] = list;
    package["kelvane"] = {{"program", "kelvane-batch"},
                          {"version", p.version},
                          {"baseSeed", p.baseSeed},
                          {"seedDerivation", p.seedDerivation},
                          {"combinations", p.combinations},
                          {"runs", p.runs},
                          {"shard", p.shard},
                          {"shardRuns", p.shardRuns},
                          {"chronons", p.chronons},
                          {"stopAtExtinction", p.stopAtExtinction},
                          {"stopRule", p.StopRuleText()},
                          {"started", p.started},
                          {"ended", p.ended},
                          {"config", p.config}};
    return package.dump(2) + "\n";
}

std::string DataPackagePathFor(const std::string& tablePath) {
    std::filesystem::path path(tablePath);
    path.replace_extension();
    return path.string() + ".datapackage.json";
}

ReadPackage ReadDataPackage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw DataPackageError("cannot read " + FileProblem(path, errno));
    }
    ReadPackage read;
    try {
        const Json package = Json::parse(in);
        const Json& k = package.at("kelvane");
        Provenance& p = read.provenance;
        p.version = k.at("version").get<std::string>();
        p.baseSeed = k.at("baseSeed").get<std::uint32_t>();
        p.seedDerivation = k.at("seedDerivation").get<std::string>();
        p.combinations = k.at("combinations").get<std::int64_t>();
        p.runs = k.at("runs").get<std::int64_t>();
        p.shard = k.at("shard").get<std::string>();
        p.shardRuns = k.at("shardRuns").get<std::int64_t>();
        p.chronons = k.at("chronons").get<std::int64_t>();
        p.stopAtExtinction = k.at("stopAtExtinction").get<bool>();
        p.started = k.at("started").get<std::string>();
        p.ended = k.at("ended").get<std::string>();
        p.config = k.at("config").get<std::string>();
        for (const Json& resource : package.at("resources")) {
            const std::string name = resource.at("name").get<std::string>();
            PackageResource r;
            r.path = resource.at("path").get<std::string>();
            r.kind = name == "run"       ? PackageResource::Kind::RunTable
                     : name == "table"   ? PackageResource::Kind::LongTable
                     : name == "summary" ? PackageResource::Kind::Summary
                                         : PackageResource::Kind::Plot;
            read.resources.push_back(r);
        }
    } catch (const Json::exception& error) {
        // nlohmann's messages name the place: "parse error at line 3, column 5: ...".
        std::string what = error.what();
        if (const auto bracket = what.find("] ");
            what.starts_with("[json.") && bracket != std::string::npos) {
            what = what.substr(bracket + 2);
        }
        throw DataPackageError("'" + path + "' is not a data package of kelvane-batch: " + what);
    }
    return read;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace kelvane
