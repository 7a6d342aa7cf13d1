#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvane {

// Where a sweep's results came from: what its data package records besides its files, and
// what a plot carries in its metadata. Enough to re-make the files: the program and its
// version, the options as a --config file, the base seed with the derivation of the run
// seeds, the plan's size and the stop rule. Times are of the first start (a resumed sweep
// keeps it) and of the end.
struct Provenance {
    std::string version;  // of kelvane-batch
    std::uint32_t baseSeed = 0;
    std::string seedDerivation;  // how run seeds come from the base seed
    std::int64_t combinations = 0;
    std::int64_t runs = 0;       // of the whole sweep
    std::int64_t shardRuns = 0;  // of this shard (all runs without --shard)
    std::string shard;           // "2/8", or "" for the whole sweep
    std::int64_t chronons = 0;
    bool stopAtExtinction = true;
    std::int64_t every = 1;          // the tables keep every every-th chronon (--every)
    std::int64_t snapshotEvery = 0;  // --snapshot-every, 0 without snapshots
    std::int64_t movieEvery = 0;     // --movie-every, 0 without a movie
    std::string config;              // a --config file that re-runs the sweep
    std::string started;             // UTC, ISO 8601; only in the data package
    std::string ended;
};

// A column of a table whose columns the package does not know by name (the statistics'):
// its name and whether it only holds whole numbers.
struct PackageColumn {
    std::string name;
    bool whole = false;
    std::string description = {};  // empty: the known column's of that name
};

// One file of the package. A table whose name ends in .gz is recorded with the standard's
// "compression": "gz"; one ending in .zst, which the standard does not name, with the
// extension field "kelvane:compression": "zstd" (both hold CSV once decompressed).
struct PackageResource {
    enum class Kind {
        RunTable,
        LongTable,
        Summary,
        Stats,
        Plot,
        Snapshots,
        Movie,
        Measures,
        MeasuresPlot,
        Chart  // one of --plot-dir's, named "chart-" and its file's name without extension
    };
    Kind kind = Kind::LongTable;
    std::string path;                         // as the package names it: relative to its folder
    std::vector<PackageColumn> columns = {};  // Stats, Measures: its header's columns
};

// A data package that cannot be read: the message names the file and the cause.
class DataPackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The descriptor of a sweep's outputs in the Frictionless Data Package form
// (datapackage.json): each output a resource, the tables with their CSV dialect and the
// schema of their columns (names, types, the primary key, how an empty value is written),
// and the provenance under "kelvane", with the start time also as the package's "created".
// The package's profile is "tabular-data-package" while every resource is a table, and
// "data-package" once a plot, snapshot file or movie ("data-resource") is listed beside
// them, as the standard asks. Apart from "created", "started" and "ended" the text depends
// only on the arguments: the same sweep gives the same descriptor.
// The schemas are made from the headers the tables are written with (SweepCsv), so a
// column cannot be added to a table without its schema.
std::string DataPackageText(const Provenance& provenance,
                            const std::vector<PackageResource>& resources);

// The descriptor's name beside a table: the table's whole name and ".datapackage.json"
// ("out/sweep.csv.gz" -> "out/sweep.csv.gz.datapackage.json"), so that tables of
// different names in one folder never share one, whatever their suffixes.
std::string DataPackagePathFor(const std::string& tablePath);

// `path` as a resource of the descriptor at `packagePath` names it: relative to the
// descriptor's folder.
std::string ResourcePath(const std::string& path, const std::string& packagePath);

// What a descriptor written by DataPackageText records, and the resources it lists.
struct ReadPackage {
    Provenance provenance;
    std::vector<PackageResource> resources;
};
// Reads a descriptor; throws DataPackageError naming the file and what is wrong.
ReadPackage ReadDataPackage(const std::string& path);

// The current time as the package records it: "2026-12-14T16:20:05Z".
std::string UtcNow();

}  // namespace kelvane
