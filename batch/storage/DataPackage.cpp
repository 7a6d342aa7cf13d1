/*
 * Builds and reads the JSON data package that describes a sweep's output files. DataPackageText
 * turns each resource into a package entry: tables get a CSV dialect and a field schema, typed
 * from the run schema or from the statistics' own column descriptions. Other files get a media
 * type chosen by their extension. Provenance is stored under a "kelvane" key. ReadDataPackage
 * reverses this, recovering the provenance and each resource's kind and path, and turns every JSON
 * error into a DataPackageError.
 */
#include "DataPackage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "FileBuffer.h"
#include "RunSchema.h"
#include "SweepConfig.h"
#include "SweepCsv.h"

namespace kelvane {

namespace {

using Json = nlohmann::ordered_json;

// What a column of the tables holds: its type in the descriptor's words and what it is.
struct Column {
    std::string type;
    std::string description;
    // Boolean columns get "1" and "0" as their true and false values in Field.
    bool boolean = false;  // written 0 or 1
};

// Text, and any value not listed, is described as "string".
const char* TypeText(ColumnType type) {
    switch (type) {
        case ColumnType::Integer:
            return "integer";
        case ColumnType::Number:
            return "number";
        case ColumnType::Boolean:
            return "boolean";
        case ColumnType::Text:
            break;
    }
    return "string";
}

// A column of the run, cycle or summary columns, from the run schema; every column written
// has its row there, so "(undescribed)" is a bug shown.
Column TableColumn(const std::string& name) {
    // A name the schema lacks comes back as an undescribed string.
    const RunColumn* column = RunSchema::Find(name);
    if (column == nullptr) {
        return {"string", "(undescribed)"};
    }
    return {TypeText(column->type), std::string(column->description),
            column->type == ColumnType::Boolean};
}

// A column of the statistics or the measures: a parameter's as the tables have it, the
// others' described by the run schema or by the column itself, typed as they are written.
Column StatsColumn(const PackageColumn& column) {
    // A column that carries its own description keeps it, typed integer when whole.
    if (!column.description.empty()) {
        return {column.whole ? "integer" : "number", column.description};
    }
    // A run's columns, and the cycle's that the measures table repeats, as the tables have them.
    const auto named = [&](const RunColumn& c) { return c.name == column.name; };
    // Run and cycle columns take their type and description from the run schema, so a repeated
    // cycle column reads the same in both tables.
    if (std::ranges::any_of(RunSchema::RunColumns(), named) ||
        std::ranges::any_of(RunSchema::CycleColumns(), named)) {
        return TableColumn(column.name);
    }
    // The remaining statistics columns take the schema's statistics description, with their type
    // set by whether they are whole.
    return {column.whole ? "integer" : "number",
            RunSchema::StatsDescription(column.name).value_or("(undescribed)")};
}

// Drops a trailing newline first so the last name is clean; an empty header yields no names.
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

Json Field(const std::string& name, const Column& column) {
    // Each field records its name, type and description; booleans and "end" gain constraints
    // below.
    Json field = {{"name", name}, {"type", column.type}, {"description", column.description}};
    if (column.boolean) {
        field["trueValues"] = {"1"};
        field["falseValues"] = {"0"};
    }
    // The "end" column may hold only the four ending texts listed here.
    if (name == "end") {
        field["constraints"] = {
            {"enum", {"fish extinct", "field full of fish", "sharks extinct", "ran out"}}};
    }
    return field;
}

// The schema of a table with the columns of `header` (SweepCsv), and the statistics'
// `more` after them.
Json Schema(const std::string& header, const std::vector<std::string>& key,
            const std::vector<PackageColumn>& more = {}) {
    // With an empty header, as for measures and stats, the fields come only from `more`.
    Json fields = Json::array();
    for (const std::string& name : HeaderColumns(header)) {
        fields.push_back(Field(name, TableColumn(name)));
    }
    for (const PackageColumn& column : more) {
        fields.push_back(Field(column.name, StatsColumn(column)));
    }
    // An empty cell counts as missing, matching the empty cells the tables write for absent
    // values.
    return {{"fields", fields}, {"primaryKey", key}, {"missingValues", {""}}};
}

struct KindText {
    PackageResource::Kind kind;
    const char* name;  // the resource's name in the package
    bool table;
};

// The chart entry is a prefix: each chart's resource name appends its file stem.
constexpr KindText kKinds[] = {
    {PackageResource::Kind::RunTable, "run", true},
    {PackageResource::Kind::LongTable, "table", true},
    {PackageResource::Kind::Summary, "summary", true},
    {PackageResource::Kind::Stats, "stats", true},
    {PackageResource::Kind::Plot, "plot", false},
    {PackageResource::Kind::Snapshots, "snapshots", false},
    {PackageResource::Kind::Movie, "movie", false},
    {PackageResource::Kind::Measures, "measures", true},
    {PackageResource::Kind::MeasuresPlot, "measures-plot", false},
    {PackageResource::Kind::Chart, "chart-", false},
};

// An unknown kind falls back to the first entry, the run table.
const KindText& TextOf(PackageResource::Kind kind) {
    for (const KindText& text : kKinds) {
        if (text.kind == kind) {
            return text;
        }
    }
    return kKinds[0];
}

// Keeps only the last extension without its dot: "out/run.csv.gz" gives "gz", and a path with none
// gives "".
std::string Extension(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension.empty() ? "" : extension.substr(1);
}

// The statistics' key: the parameter columns before "runs".
std::vector<std::string> StatsKey(const std::vector<PackageColumn>& columns) {
    std::vector<std::string> key;
    for (const PackageColumn& column : columns) {
        if (column.name == "runs") {
            break;
        }
        key.push_back(column.name);
    }
    return key;
}

Json Resource(const PackageResource& resource) {
    const KindText& text = TextOf(resource.kind);
    // The charts are many: each is named by its file, as resource names must differ.
    const std::string name = resource.kind == PackageResource::Kind::Chart
                                 ? text.name + std::filesystem::path(resource.path).stem().string()
                                 : std::string(text.name);
    Json json = {{"name", name}, {"path", resource.path}};
    const std::string extension = Extension(resource.path);
    // Non-table files are described by media type alone; an unknown extension becomes
    // application/octet-stream.
    if (!text.table) {
        static const std::map<std::string, std::string> kMediaTypes = {
            {"png", "image/png"},          {"pdf", "application/pdf"}, {"svg", "image/svg+xml"},
            {"gif", "image/gif"},          {"webm", "video/webm"},     {"h5", "application/x-hdf5"},
            {"hdf5", "application/x-hdf5"}};
        const auto found = kMediaTypes.find(extension);
        json["profile"] = "data-resource";
        json["format"] = extension;
        json["mediatype"] =
            found != kMediaTypes.end() ? found->second : std::string("application/octet-stream");
        return json;
    }
    json["profile"] = "tabular-data-resource";
    json["format"] = "csv";
    json["mediatype"] = "text/csv";
    // gz uses the standard compression property; zst is marked under a program-specific key
    // instead.
    if (extension == "gz") {
        json["compression"] = "gz";
    } else if (extension == "zst") {
        json["kelvane:compression"] = "zstd";
    }
    json["encoding"] = "utf-8";
    json["dialect"] = {{"delimiter", ","}, {"lineTerminator", "\n"}, {"header", true}};
    switch (resource.kind) {
        case PackageResource::Kind::RunTable:
            // The run table is keyed by chronon alone, the long table by run and chronon.
            json["schema"] = Schema(SweepCsv::RunHeader(), {"chronon"});
            break;
        case PackageResource::Kind::LongTable:
            json["schema"] = Schema(SweepCsv::LongHeader(), {"run", "chronon"});
            break;
        case PackageResource::Kind::Summary:
            json["schema"] = Schema(SweepCsv::SummaryHeader(), {"run"});
            break;
        case PackageResource::Kind::Measures:
            // Measures list all their fields through resource.columns and are keyed by run and
            // chronon.
            json["schema"] = Schema("", {"run", "chronon"}, resource.columns);
            break;
        default:
            // Stats, and any other table kind, take their key from the columns before "runs".
            json["schema"] = Schema("", StatsKey(resource.columns), resource.columns);
            break;
    }
    return json;
}

}  // namespace

std::string DataPackageText(const Provenance& p, const std::vector<PackageResource>& resources) {
    Json package;
    // Starts true, so an empty resource list still counts as a tabular package.
    bool tabular = true;
    for (const PackageResource& resource : resources) {
        tabular = tabular && TextOf(resource.kind).table;
    }
    package["profile"] = tabular ? "tabular-data-package" : "data-package";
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
                          {"stopRule", StopRuleText(!p.stopAtExtinction)},
                          {"every", p.every},
                          {"snapshotEvery", p.snapshotEvery},
                          {"movieEvery", p.movieEvery},
                          {"started", p.started},
                          {"ended", p.ended},
                          {"config", p.config}};
    // Indented by two spaces and ended with a newline.
    return package.dump(2) + "\n";
}

// The package sits beside its table: "sweep.csv" gives "sweep.csv.datapackage.json".
std::string DataPackagePathFor(const std::string& tablePath) {
    return tablePath + ".datapackage.json";
}

std::string ResourcePath(const std::string& path, const std::string& packagePath) {
    namespace fs = std::filesystem;
    // Both paths are made absolute and normalized so the relative path does not depend on how each
    // was spelled.
    const fs::path folder = fs::absolute(fs::path(packagePath)).lexically_normal().parent_path();
    // Package "out/s.json" and file "out/plots/a.png" give "plots/a.png", always with forward
    // slashes.
    return fs::absolute(fs::path(path))
        .lexically_normal()
        .lexically_relative(folder)
        .generic_string();
}

ReadPackage ReadDataPackage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // errno is read right after the failed open, before any later call could change it.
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
        // Packages written before these were recorded as fields have them in the config only.
        p.every = k.value("every", std::int64_t{1});
        p.snapshotEvery = k.value("snapshotEvery", std::int64_t{0});
        p.movieEvery = k.value("movieEvery", std::int64_t{0});
        p.started = k.at("started").get<std::string>();
        p.ended = k.at("ended").get<std::string>();
        p.config = k.at("config").get<std::string>();
        for (const Json& resource : package.at("resources")) {
            const std::string name = resource.at("name").get<std::string>();
            PackageResource r;
            r.path = resource.at("path").get<std::string>();
            // No break: a later matching entry would override, and a name matching none leaves
            // r.kind at its default.
            for (const KindText& text : kKinds) {
                // Names match exactly, except chart names, which match by their "chart-" prefix.
                if (name == text.name ||
                    (text.kind == PackageResource::Kind::Chart && name.starts_with(text.name))) {
                    r.kind = text.kind;
                }
            }
            read.resources.push_back(r);
        }
    } catch (const Json::exception& error) {
        // nlohmann's messages name the place: "parse error at line 3, column 5: ...".
        std::string what = error.what();
        // Strips nlohmann's "[json.exception...] " tag so the message keeps only its location and
        // cause.
        if (const auto bracket = what.find("] ");
            what.starts_with("[json.") && bracket != std::string::npos) {
            what = what.substr(bracket + 2);
        }
        throw DataPackageError("'" + path + "' is not a data package of kelvane-batch: " + what);
    }
    return read;
}

// Current UTC time to the second, formatted as "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace kelvane
