/*
 * Builds the data package descriptor written beside a sweep's table, and reads one back to check a
 * table against it. PackagePathFor decides whether there is a descriptor at all. PackageConfigText
 * rewrites the request as config lines with paths relative to the descriptor's folder, and
 * PackageText joins that config with provenance from the SweepPlan and one resource per output. In
 * the other direction, RecordedSweepOf parses a descriptor's config back into a plan, and
 * RecordedRuns walks a table's runs against that plan in order. It forwards each run to the next
 * RunStream and refuses at the first mismatch or, in Finish, at missing runs.
 */
#include "SweepPackage.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "BatchError.h"
#include "DataPackage.h"
#include "MeasuresTable.h"
#include "RunPlot.h"
#include "RunSeeds.h"
#include "StatsStream.h"
#include "StatsTable.h"
#include "SweepConfig.h"
#include "SweepWork.h"

namespace kelvane {

namespace {

// A value of the config file that reads back as written, spaces, '#' and quotes included.
std::string Quoted(const std::string& text) {
    // Only double quotes and backslashes are escaped, each with a backslash: a"b\c becomes
    // "a\"b\\c".
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + '"';
}

// -o maps to the long or the per-run table by `longTable`; any flag not listed here maps to Plot.
PackageResource::Kind KindOf(const std::string& flag, bool longTable) {
    if (flag == "-o") {
        return longTable ? PackageResource::Kind::LongTable : PackageResource::Kind::RunTable;
    }
    return flag == "--summary"         ? PackageResource::Kind::Summary
           : flag == "--stats"         ? PackageResource::Kind::Stats
           : flag == "--snapshots"     ? PackageResource::Kind::Snapshots
           : flag == "--movie"         ? PackageResource::Kind::Movie
           : flag == "--measures"      ? PackageResource::Kind::Measures
           : flag == "--measures-plot" ? PackageResource::Kind::MeasuresPlot
                                       : PackageResource::Kind::Plot;
}

// The statistics' columns, ending with those of the measures a sweep took.
std::vector<PackageColumn> StatsColumns(const MeasureSelection& measures) {
    // Parameter columns come first, each marked true; the statistics' columns follow, each with
    // its own count value.
    std::vector<PackageColumn> columns;
    for (const std::string& name : StatsParameterColumns()) {
        columns.push_back({name, true});
    }
    std::vector<stats::StatsColumn> named = stats::StatsColumns();
    // Measure statistics columns are derived from the measures table's header names, so they
    // follow whichever measures the selection turns on.
    if (measures.Any()) {
        std::vector<std::string> header;
        for (const MeasuresTable::MeasuresColumn& column : MeasuresTable::Columns(measures)) {
            header.push_back(column.name);
        }
        const auto added = stats::MeasureStatsColumns(stats::MeasuresForStats(header));
        named.insert(named.end(), added.begin(), added.end());
    }
    for (const stats::StatsColumn& column : named) {
        columns.push_back({column.name, column.count});
    }
    return columns;
}

}  // namespace

std::optional<std::string> PackagePathFor(const BatchRequest& request) {
    // Standard output and an existing path that is not a regular file, such as a device or
    // directory, get no descriptor. A path that does not exist yet fails stat and still gets one.
    struct stat status {};
    if (request.outputPath == "-" ||
        (::stat(request.outputPath.c_str(), &status) == 0 && !S_ISREG(status.st_mode))) {
        return std::nullopt;
    }
    return DataPackagePathFor(request.outputPath);
}

std::vector<NamedOutput> OutputsWithPackage(const BatchRequest& request) {
    std::vector<NamedOutput> outputs = RequestedOutputs(request);
    if (const auto package = PackagePathFor(request)) {
        outputs.push_back({"-o's data package", *package});
    }
    return outputs;
}

std::string SweepStarted(const SweepFolder& folder) {
    // The first line of a kept folder's "started" file wins when it is not empty, so a resumed
    // sweep reports the first start rather than its own.
    if (folder.IsKept()) {
        std::ifstream in(folder.File("started"));
        std::string kept;
        if (std::getline(in, kept) && !kept.empty()) {
            return kept;
        }
    }
    const std::string now = UtcNow();
    if (folder.IsKept()) {
        // Without it a resumed sweep records its own start: worth no failure.
        folder.Replace("started", now + '\n');
    }
    return now;
}

FieldRecording RecordingFor(const BatchRequest& request) {
    // An output not asked for records at 0; an interval below 1 is raised to 1, so every chronon
    // is recorded.
    return {request.snapshotPath.empty() ? 0 : std::max<std::int64_t>(request.snapshotEvery, 1),
            request.moviePath.empty() ? 0 : std::max<std::int64_t>(request.movieEvery, 1),
            request.chronons};
}

std::string PackageConfigText(const BatchRequest& request, const SweepPlan& plan,
                              const std::string& packagePath) {
    // The request's lines follow the plan's own in a fixed order; numbers and booleans are written
    // bare, and paths and free text go through Quoted.
    std::string text = SweepConfigText(plan);
    if (!request.designPath.empty()) {
        text += "design = " + Quoted(ResourcePath(request.designPath, packagePath)) + '\n';
    }
    for (const auto& [name, choice] :
         {std::pair{"sample", request.sample}, std::pair{"sensitivity", request.sensitivity}}) {
        if (!choice.method.empty()) {
            text += std::string(name) + " = " + choice.method + ':' + std::to_string(choice.count) +
                    '\n';
        }
    }
    if (request.longTable) {
        text += "long = true\n";
    }
    // An --every of 1 or less is written as 0 and so left out, as are intervals of 0 or less.
    for (const auto& [name, value] : {std::pair{"every", request.every > 1 ? request.every : 0},
                                      std::pair{"snapshot-every", request.snapshotEvery},
                                      std::pair{"movie-every", request.movieEvery},
                                      std::pair{"measure-every", request.measureEvery}}) {
        if (value > 0) {
            text += std::string(name) + " = " + std::to_string(value) + '\n';
        }
    }
    if (!request.measureList.empty()) {
        text += "measure = " + Quoted(request.measureList) + '\n';
    }
    for (const NamedOutput& output : RequestedOutputs(request)) {
        // -o becomes "output"; any other flag loses its two leading dashes, so --summary becomes
        // "summary".
        const std::string name = output.flag == "-o" ? "output" : output.flag.substr(2);
        text += name + " = " + Quoted(ResourcePath(output.path, packagePath)) + '\n';
    }
    if (request.outcomeMap) {
        text += "outcome-map = true\n";
    }
    // Plot format, size and font size are written only together with a plot directory.
    if (!request.plotDir.empty()) {
        text += "plot-dir = " + Quoted(ResourcePath(request.plotDir, packagePath)) + '\n';
        for (const auto& [name, value] : {std::pair{"plot-format", request.plotFormat},
                                          std::pair{"plot-size", request.plotSize}}) {
            if (!value.empty()) {
                text += std::string(name) + " = " + Quoted(value) + '\n';
            }
        }
        if (request.fontSize) {
            text += "font-size = " + stats::NumberText(*request.fontSize) + '\n';
        }
    }
    return text;
}

std::string PackageText(const BatchRequest& request, const SweepPlan& plan,
                        const std::string& packagePath, const std::string& started,
                        const std::vector<std::string>& chartPaths) {
    Provenance p;
    p.version = KELVANE_VERSION;
    p.baseSeed = plan.BaseSeed();
    p.combinations = plan.CombinationCount();
    p.runs = plan.RunCount();
    p.shardRuns = plan.ShardRunCount();
    const ShardChoice shard = plan.Request().shard;
    // A shard count of 1 or less records an empty shard; otherwise index 2 of 4 reads "2/4".
    p.shard =
        shard.count > 1 ? std::to_string(shard.index) + "/" + std::to_string(shard.count) : "";
    p.chronons = plan.Request().chronons;
    p.stopAtExtinction = !plan.Request().noStop;
    // The every value is recorded as at least 1, while the field intervals come from RecordingFor
    // and are 0 when the field is not recorded.
    p.every = std::max<std::int64_t>(request.every, 1);
    p.snapshotEvery = RecordingFor(request).snapshotEvery;
    p.movieEvery = RecordingFor(request).movieEvery;
    p.seedDerivation = kRunSeedDerivation;
    p.config = PackageConfigText(request, plan, packagePath);
    p.started = started;
    p.ended = UtcNow();
    std::vector<PackageResource> resources;
    for (const NamedOutput& output : RequestedOutputs(request)) {
        if (output.flag == "--indices" || output.flag == "--write-design") {
            continue;  // no resource kind of the descriptor describes them yet
        }
        // The kind of -o's resource depends on whether the plan and request write the long table;
        // only Stats and Measures resources list their columns.
        PackageResource resource{KindOf(output.flag, WritesLongTable(plan, request)),
                                 ResourcePath(output.path, packagePath),
                                 {}};
        if (resource.kind == PackageResource::Kind::Stats) {
            resource.columns = StatsColumns(MeasuresOf(request));
        }
        if (resource.kind == PackageResource::Kind::Measures) {
            for (const auto& column : MeasuresTable::Columns(MeasuresOf(request))) {
                resource.columns.push_back({column.name, column.whole, column.description});
            }
        }
        resources.push_back(std::move(resource));
    }
    for (const std::string& chart : chartPaths) {
        resources.push_back({PackageResource::Kind::Chart, ResourcePath(chart, packagePath), {}});
    }
    return DataPackageText(p, resources);
}

std::optional<RecordedSweep> RecordedSweepOf(const std::string& tablePath) {
    namespace fs = std::filesystem;
    const std::string packagePath = DataPackagePathFor(tablePath);
    std::error_code error;
    // An error while checking counts as no package, so nothing is returned rather than an
    // exception.
    if (!fs::exists(packagePath, error)) {
        return std::nullopt;
    }
    ReadPackage package;
    try {
        package = ReadDataPackage(packagePath);
    } catch (const DataPackageError& problem) {
        throw Refusal(std::string("--from: ") + problem.what() +
                      " (move it away to draw the table alone)");
    }
    // Resource paths are relative to the descriptor's folder. The table counts as listed when a
    // run-table or long-table resource resolves to the same file; a filesystem error counts as not
    // the same.
    const fs::path folder = fs::path(packagePath).parent_path();
    bool listed = false;
    for (const PackageResource& resource : package.resources) {
        listed = listed || ((resource.kind == PackageResource::Kind::LongTable ||
                             resource.kind == PackageResource::Kind::RunTable) &&
                            fs::equivalent(folder / resource.path, tablePath, error));
    }
    if (!listed) {
        return std::nullopt;  // the package of another table of this name's stem
    }
    const Provenance& p = package.provenance;
    // A config that parses to any command other than Run is refused with its parse error, after
    // the "--config: " prefix is cut from it.
    const ParsedArguments options = ParseConfigText(p.config, packagePath + " (its config)");
    if (options.command != BatchCommand::Run || p.seedDerivation != kRunSeedDerivation) {
        throw Refusal("--from: '" + packagePath + "' records " +
                      (options.command != BatchCommand::Run
                           ? "options this kelvane-batch does not take: " +
                                 options.error.substr(options.error.starts_with("--config: ")
                                                          ? std::string_view("--config: ").size()
                                                          : 0)
                           : "run seeds derived as '" + p.seedDerivation + "', not as '" +
                                 kRunSeedDerivation + "'") +
                      " (move it away to draw the table alone)");
    }
    // The plan is rebuilt with the recorded base seed rather than a new draw, so its run seeds can
    // match the table's.
    return RecordedSweep{packagePath, p, SweepPlan(options.request, p.baseSeed),
                         options.request.every,
                         options.request.measuresPath.empty()
                             ? 0
                             : std::max<std::int64_t>(options.request.measureEvery, 1)};
}

void RecordedRuns::Refuse(const std::string& problem) const {
    throw Refusal("--from: '" + tablePath_ + "' does not fit the plan its data package '" +
                  recorded_.packagePath + "' records: " + problem);
}

void RecordedRuns::BeginRun(const PlotRun& run) {
    const SweepPlan& plan = recorded_.plan;
    // runs_ counts the plan runs used so far, skipped replicates included; reaching the shard's
    // run count before a new run means the table has extra runs.
    if (runs_ == plan.ShardRunCount()) {
        Refuse("it holds more than the plan's " + std::to_string(runs_) + " runs");
    }
    PlannedRun planned = plan.Run(plan.ShardRun(runs_));
    // Replicates that stop early: the runs a combination skipped after its first are absent.
    while (plan.StopsEarly() && run.described && run.number != planned.number &&
           planned.replicate > 0) {
        // Jumps to the next combination's first run: with 5 replicates and the plan at replicate
        // 2, runs_ grows by 3. Replicate 0 is never skipped, so a mismatch there falls through to
        // the check below.
        runs_ += plan.Replicates(planned.combination) - planned.replicate;
        if (runs_ == plan.ShardRunCount()) {
            Refuse("it holds run " + std::to_string(run.number) + " after the plan's last");
        }
        planned = plan.Run(plan.ShardRun(runs_));
    }
    ++runs_;
    // A run with no description, from a three-column table, takes its number, seed and settings
    // from the planned run.
    if (!run.described) {
        next_.BeginRun(PlotRunOf(planned));
        return;
    }
    if (run.number != planned.number || run.seed != planned.seed ||
        ValuesOf(run.settings) != ValuesOf(planned.settings)) {
        Refuse("it holds run " + std::to_string(run.number) + " (seed " + std::to_string(run.seed) +
               ") where the plan has run " + std::to_string(planned.number) + " (seed " +
               std::to_string(planned.seed) + ") with its parameters");
    }
    next_.BeginRun(run);
}

void RecordedRuns::Finish() const {
    const SweepPlan& plan = recorded_.plan;
    // The table may end partway through a combination only when replicates stop early and that
    // combination is the last left to the shard. With 10 combinations and one shard, a table
    // stopping inside combination 9 passes, since 9 + 1 >= 10.
    const bool restSkipped =
        plan.StopsEarly() && runs_ > 0 && runs_ < plan.ShardRunCount() &&
        plan.Run(plan.ShardRun(runs_)).combination ==
            plan.Run(plan.ShardRun(runs_ - 1)).combination &&
        plan.Run(plan.ShardRun(runs_ - 1)).combination + plan.Request().shard.count >=
            plan.CombinationCount();
    // At the full count nothing is refused; fewer runs are refused unless the rest were skipped.
    if (runs_ < plan.ShardRunCount() && !restSkipped) {
        Refuse("it holds " + std::to_string(runs_) + " runs, not the plan's " +
               std::to_string(plan.ShardRunCount()));
    }
}

}  // namespace kelvane
