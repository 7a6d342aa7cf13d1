#include "SweepCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "BatchError.h"
#include "ChartFiles.h"
#include "Compression.h"
#include "CostEstimate.h"
#include "Design.h"
#include "FieldOutputs.h"
#include "Interruption.h"
#include "MeasuresChart.h"
#include "MeasuresTable.h"
#include "Ocean.h"
#include "Output.h"
#include "PlacementShortfall.h"
#include "PlanRecord.h"
#include "PlotFormat.h"
#include "ProgressLine.h"
#include "RunPlot.h"
#include "RunScheduler.h"
#include "SweepCsv.h"
#include "SweepDesign.h"
#include "SweepFolder.h"
#include "SweepPackage.h"
#include "SweepWork.h"
#include "TableFormat.h"

namespace kelvane {

namespace {

unsigned ThreadCount(const BatchRequest& request) {
    return request.threads.value_or(0) > 0 ? *request.threads : UsableCores();
}

// One line when the percentages ask for more animals than the field has cells.
std::string PlacementWarning(const BatchRequest& request) {
    const std::string line =
        ShortfallText(FindPlacementShortfall(request.Values(Parameter::FishPercent),
                                             request.Values(Parameter::SharkPercent)),
                      "--fish-percent", "--shark-percent");
    return line.empty() ? line : "kelvane-batch: warning: " + line + '\n';
}

// The plan and the files, printed by --dry-run.
void PrintPlan(std::ostream& out, const SweepPlan& plan, const BatchRequest& r,
               const std::optional<Checkpoint>& kept, const std::string& keptPath) {
    const bool ownRuns = std::any_of(r.design.begin(), r.design.end(),
                                     [](const DesignRow& row) { return row.runs > 0; });
    out << "combinations: " << plan.CombinationCount() << '\n' << "runs: " << plan.RunCount();
    if (ownRuns) {
        out << " (as the design's runs column gives them, else " << r.runs << ")\n";
    } else {
        out << " (" << r.runs << (r.runs == 1 ? " run" : " replicates")
            << " of each combination)\n";
    }
    if (plan.StopsEarly()) {
        out << "replicates until sure: at most " << r.runs << " a combination, in batches of "
            << kUntilBatch << ", until the 95 % interval of " << r.untilOutcome
            << " is narrower than " << r.runsUntil
            << "; the runs and the costs below are the most it can take\n";
    }
    if (r.shard.count > 1) {
        out << "this shard: " << plan.ShardRunCount() << " runs (shard " << r.shard.index << '/'
            << r.shard.count << (plan.StopsEarly() ? ", whole combinations" : "") << ")\n";
    }
    std::int64_t toRun = plan.ShardRunCount();
    if (kept) {
        out << "kept: " << kept->runs << " runs in '" << keptPath << "'\n";
        toRun -= kept->runs;
    }
    out << "cycles: at most " << toRun * r.chronons << " (" << toRun << " runs of at most "
        << r.chronons << " chronons)\n";
    std::string ignored;
    CostRequest costs;
    costs.longTable = WritesLongTable(plan, r);
    costs.every = r.every;
    costs.tableCompression = CompressionForName(r.outputPath, ignored).value_or(Compression::None);
    costs.summary = !r.summaryPath.empty();
    costs.summaryCompression =
        CompressionForName(r.summaryPath, ignored).value_or(Compression::None);
    costs.snapshotEvery = r.snapshotPath.empty() ? 0 : std::max<std::int64_t>(r.snapshotEvery, 1);
    costs.movieEvery = r.moviePath.empty() ? 0 : std::max<std::int64_t>(r.movieEvery, 1);
    const CostEstimate estimate = EstimateCost(plan, costs);
    const double share = plan.ShardRunCount() > 0 ? static_cast<double>(toRun) /
                                                        static_cast<double>(plan.ShardRunCount())
                                                  : 0;
    char perCycle[32];
    std::snprintf(perCycle, sizeof perCycle, "%.0f", estimate.secondsPerCycle * 1e6);
    out << "processor time: at most about " << RoughDuration(estimate.processorSeconds * share)
        << " (an estimate: " << perCycle << " µs a cycle, timed over " << estimate.sampleCycles
        << " cycles of " << estimate.sampleRuns << " of the runs on this machine)\n";
    if (const MeasureSelection measures = MeasuresOf(r); measures.Any() && toRun > 0) {
        // Every run measures chronon 1, every K-th after it and its last.
        const std::int64_t every = std::max<std::int64_t>(r.measureEvery, 1);
        const std::int64_t measured = toRun * ((r.chronons - 1) / every + 2);
        const PlannedRun first = plan.Run(plan.ShardRun(0));
        out << "measuring: at most about "
            << RoughDuration(static_cast<double>(measured) *
                             SecondsPerMeasuring(first.settings, first.seed, measures))
            << " more (at most " << measured << " measured chronons, timed on this machine)\n";
    }
    for (const NamedOutput& output : OutputsWithPackage(r)) {
        out << "writes: " << Shown(output) << " (" << output.flag;
        const std::int64_t bytes = output.flag == "-o"            ? estimate.tableBytes
                                   : output.flag == "--summary"   ? estimate.summaryBytes
                                   : output.flag == "--snapshots" ? estimate.snapshotBytes
                                   : output.flag == "--movie"     ? estimate.movieBytes
                                                                  : 0;
        if (bytes == 0) {
            out << ")\n";
            continue;
        }
        std::string note;  // what the size depends on
        if (output.flag == "-o" && r.every > 1) {
            note = EveryKthChronon(r.every);
        }
        const Compression packed =
            CompressionForName(output.path, ignored).value_or(Compression::None);
        if (packed != Compression::None) {
            note += std::string(note.empty() ? "" : ", ") +
                    (packed == Compression::Gzip ? "gzip" : "zstd");
        }
        out << "): at most about " << RoughBytes(static_cast<double>(bytes) * share)
            << (note.empty() ? "" : " (" + note + ")") << '\n';
    }
    if (!r.design.empty()) {
        out << "design:\n";
        explore::WriteDesign(out, r.design, r.runs);
    }
    out << "nothing was run or written (--dry-run)\n";
}

bool IsRegularOrNew(const std::string& path) {
    struct stat status {};
    return path != "-" && (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode));
}

// Where standard error is a terminal, the line rewritten in place (unless --quiet); where
// it is not, plain lines when --progress asks for them.
ProgressStyle ProgressFor(const BatchRequest& request, bool errIsTerminal) {
    // Rows going to the terminal too would be glued to the line rewritten in place: there
    // the rows themselves show the progress.
    if (errIsTerminal && request.outputPath == "-" && ::isatty(STDOUT_FILENO) == 1) {
        return {};
    }
    if (errIsTerminal) {
        return {request.quiet ? ProgressStyle::Off : ProgressStyle::Terminal};
    }
    if (request.progressSeconds > 0) {
        return {ProgressStyle::Log, std::chrono::seconds(request.progressSeconds)};
    }
    return {};
}

// What an earlier process left beside the table: the kept folder's path (empty when the
// table is no file) and its plan record, when there is one to go on with.
struct KeptSweep {
    bool keepsRuns = false;
    std::string path;
    std::optional<std::string> record;
};

KeptSweep FindKept(const BatchRequest& request) {
    KeptSweep kept;
    // A table in a file keeps the finished runs beside it until the sweep is complete.
    kept.keepsRuns = IsRegularOrNew(request.outputPath);
    if (request.resume && !kept.keepsRuns) {
        throw Refusal("--resume needs -o FILE: the finished runs are kept beside the table");
    }
    kept.path = kept.keepsRuns ? SweepFolder::KeptPathFor(request.outputPath) : "";
    struct stat keptStatus {};
    if (kept.keepsRuns && ::stat(kept.path.c_str(), &keptStatus) == 0) {
        if (!request.resume) {
            throw Refusal("-o: '" + kept.path +
                          "' holds the runs of an unfinished sweep: add --resume to go on with "
                          "them, or remove it to start over");
        }
        kept.record = SweepFolder::ReadPlan(kept.path);
    }
    return kept;
}

// The base seed: asked for, kept from the interrupted sweep, or drawn (and then shown).
std::uint32_t BaseSeed(const BatchRequest& request, const KeptSweep& kept, std::ostream& err) {
    if (request.seed) {
        return *request.seed;
    }
    // The seed is part of the result: without it an interesting run cannot be repeated.
    const auto recorded = kept.record ? PlanRecord::Seed(*kept.record) : std::nullopt;
    const std::uint32_t seed = recorded ? *recorded : std::random_device{}();
    err << "kelvane-batch: seed " + std::to_string(seed) + '\n';  // one write
    return seed;
}

// Whether the kept runs run again for the plot and the statistics, which take every cycle:
// a table that keeps every K-th chronon (K > 1) cannot give them back.
bool ReplaysKept(const BatchRequest& request, const Checkpoint& start) {
    return start.runs > 0 && request.every > 1 &&
           (!request.plotPath.empty() || !request.statsPath.empty() ||
            !request.indicesPath.empty());
}

// Opens the folder the runs spill into and finds where the work starts: after the runs an
// earlier process kept, or at the first.
Checkpoint OpenFolder(const BatchRequest& request, const SweepPlan& plan, const KeptSweep& kept,
                      const std::string& record, SweepFolder& folder, std::ostream& err) {
    Checkpoint start;
    if (!kept.keepsRuns) {
        if (const int error = folder.CreateTemporary()) {
            throw Refusal("cannot make a folder for the runs' rows: " +
                          FileProblem("$TMPDIR", error));
        }
        return start;
    }
    if (const int error = folder.OpenKept(kept.path)) {
        throw Refusal(error == EWOULDBLOCK
                          ? "-o: '" + kept.path + "' is in use by another kelvane-batch"
                          : "-o: cannot write " + FileProblem(kept.path, error));
    }
    if (kept.record) {
        start = SweepFolder::ReadCheckpoint(kept.path);
        if (!folder.Holds(start,
                          !request.summaryPath.empty() && IsRegularOrNew(request.summaryPath))) {
            start = {};  // files shorter than counted: nothing of them can be trusted
        }
        err << "kelvane-batch: resuming: " << start.runs << " of " << plan.ShardRunCount()
            << " runs are done\n";
        if (ReplaysKept(request, start)) {
            err << "kelvane-batch: resuming: the kept runs run again for the plot and the "
                   "statistics: the table keeps only "
                << EveryKthChronon(request.every) << "\n";
        }
    } else if (request.resume) {
        err << "kelvane-batch: nothing to resume in '" << kept.path
            << "'; the sweep starts from its first run\n";
    }
    folder.RemoveWorthless(start, [&plan](std::int64_t k) { return plan.ShardRun(k); });
    if (const int error = folder.Replace("plan", record)) {
        throw Refusal("-o: cannot write " + FileProblem(folder.File("plan"), error));
    }
    return start;
}

// The files the work writes: the table, and the summary, the plot, the statistics and the
// field's outputs when asked for.
struct SweepOutputs {
    std::unique_ptr<Output> table;
    std::unique_ptr<Output> summary;
    std::unique_ptr<Output> plotFile;
    std::unique_ptr<RunPlot> plot;
    std::unique_ptr<Output> statsFile;
    std::unique_ptr<StatsStream> stats;  // for --stats and for --indices
    std::unique_ptr<Output> indicesFile;
    std::unique_ptr<Output> designFile;
    FieldRecording recording;
    std::unique_ptr<FieldOutputs> fields;
    std::vector<std::pair<std::string, std::unique_ptr<Output>>> fieldFiles;  // working, named
    std::unique_ptr<Output> measures;
    std::unique_ptr<Output> measuresPlot;
    std::unique_ptr<Output> package;  // the descriptor, committed last
    std::string packagePath;
    std::string started;

    std::vector<Output*> Files() const {
        std::vector<Output*> files = {table.get(),       summary.get(),   plotFile.get(),
                                      statsFile.get(),   measures.get(),  measuresPlot.get(),
                                      indicesFile.get(), designFile.get()};
        for (const auto& [work, file] : fieldFiles) {
            files.push_back(file.get());
        }
        files.push_back(package.get());
        return files;
    }
};

// Completes the field's outputs in the sweep's folder and copies each into its staged file.
void FinishFieldOutputs(FieldOutputs& fields,
                        const std::vector<std::pair<std::string, std::unique_ptr<Output>>>& files) {
    try {
        fields.Finish();
    } catch (const SnapshotError& error) {
        throw WriteFailure(std::string("--snapshots: ") + error.what());
    } catch (const MovieError& error) {
        throw WriteFailure(std::string("--movie: ") + error.what());
    }
    for (const auto& [work, file] : files) {
        std::ifstream in(work, std::ios::binary);
        if (!in) {
            throw WriteFailure("cannot read " + FileProblem(work, errno));
        }
        file->Stream() << in.rdbuf();
        file->Check();
    }
}

// The field's outputs are written in the sweep's folder (where a resumed sweep finds them)
// and copied under their names, staged, when the sweep is complete.
void OpenFieldOutputs(const BatchRequest& request, const SweepPlan& plan, const SweepFolder& folder,
                      const Checkpoint& start, const std::string& keptPath, std::ostream& out,
                      SweepOutputs& outputs) {
    outputs.recording = RecordingFor(request);
    if (!outputs.recording.Any()) {
        return;
    }
    const std::string snapshotWork = folder.File("snapshots.h5");
    const std::size_t dot = request.moviePath.rfind('.');
    const std::string movieWork =
        folder.File("movie" + (dot == std::string::npos ? "" : request.moviePath.substr(dot)));
    std::function<bool(std::int64_t)> kept;
    if (start.runs > 0 && !request.snapshotPath.empty()) {
        const std::int64_t last = plan.ShardRun(start.runs - 1);
        kept = [&plan, last](std::int64_t run) {
            return run >= 1 && run <= last &&
                   (run - plan.ShardRun(0)) %
                           std::max<std::int64_t>(plan.Request().shard.count, 1) ==
                       0;
        };
    }
    try {
        outputs.fields = std::make_unique<FieldOutputs>(
            outputs.recording,
            request.snapshotPath.empty() ? std::nullopt : std::optional(snapshotWork),
            request.moviePath.empty() ? std::nullopt : std::optional(movieWork), kept);
    } catch (const SnapshotError& error) {
        throw Refusal("--snapshots: " + std::string(error.what()) + " (remove '" + keptPath +
                      "' to start over)");
    }
    for (const auto& [flag, path, work] :
         {std::tuple{"--snapshots", request.snapshotPath, snapshotWork},
          std::tuple{"--movie", request.moviePath, movieWork}}) {
        if (!path.empty()) {
            outputs.fieldFiles.emplace_back(work, Output::Open(flag, path, out));
        }
    }
}

// Opens the outputs (in the kept folder where they are kept), refusing the command when
// one cannot be written.
SweepOutputs OpenOutputs(const BatchRequest& request, const SweepPlan& plan,
                         const SweepFolder& folder, const Checkpoint& start,
                         const std::string& keptPath, std::ostream& out) {
    if (request.resume) {
        for (const NamedOutput& output : OutputsWithPackage(request)) {
            StagedFile::RemoveLeftovers(output.path);
        }
    }
    SweepOutputs outputs;
    OpenFieldOutputs(request, plan, folder, start, keptPath, out, outputs);
    outputs.table = Output::Open("-o", request.outputPath, out, &folder, "table", start.tableBytes);
    if (!request.summaryPath.empty()) {
        outputs.summary = Output::Open("--summary", request.summaryPath, out, &folder, "summary",
                                       start.summaryBytes);
    }
    if (!request.plotPath.empty()) {
        outputs.plotFile = Output::Open("--plot", request.plotPath, out);
    }
    // A study's plot is the chart of its indices.
    if ((!request.plotPath.empty() || !request.plotDir.empty()) &&
        request.sensitivity.method.empty()) {
        outputs.plot = RunPlot::For(plan, request.plotPath, request.outcomeMap);
    }
    if (!request.plotDir.empty()) {
        PrepareChartFolder(request.plotDir);
    }
    if (!request.statsPath.empty()) {
        outputs.statsFile = Output::Open("--stats", request.statsPath, out);
    }
    if (!request.indicesPath.empty()) {
        outputs.indicesFile = Output::Open("--indices", request.indicesPath, out);
    }
    if (!request.statsPath.empty() || !request.indicesPath.empty()) {
        outputs.stats = std::make_unique<StatsStream>();
    }
    if (!request.measuresPath.empty()) {
        outputs.measures = Output::Open("--measures", request.measuresPath, out);
    }
    if (!request.measuresPlotPath.empty()) {
        outputs.measuresPlot = Output::Open("--measures-plot", request.measuresPlotPath, out);
    }
    if (!request.designOutPath.empty()) {
        outputs.designFile = Output::Open("--write-design", request.designOutPath, out);
    }
    if (const auto package = PackagePathFor(request)) {
        outputs.packagePath = *package;
        outputs.package = Output::Open("-o's data package", *package, out);
        outputs.started = SweepStarted(folder);
    }
    for (const Output* file : outputs.Files()) {
        if (file != nullptr && !file->IsOpen()) {
            throw Refusal(file->Problem());
        }
    }
    return outputs;
}

// The runs of the plan from `start` on into the outputs, which are committed once all are
// written.
// Returns the runs of the shard taken (RunWork).
std::int64_t RunPlan(const BatchRequest& request, const SweepPlan& plan, const SweepFolder& folder,
                     const Checkpoint& start, const SweepOutputs& outputs, ProgressLine& progress,
                     unsigned threads) {
    const bool longTable = WritesLongTable(plan, request);
    // A kept file holds at least its header.
    if (start.tableBytes == 0) {
        outputs.table->Stream() << (longTable ? SweepCsv::LongHeader() : SweepCsv::RunHeader());
        outputs.table->EndFrame();  // a frame of its own, as every run has
    }
    if (outputs.summary && start.summaryBytes == 0) {
        outputs.summary->Stream() << SweepCsv::SummaryHeader();
    }
    WorkOutputs work{outputs.table.get(), longTable,          outputs.summary.get(),
                     outputs.plot.get(),  request.every,      outputs.fields.get(),
                     outputs.recording,   outputs.stats.get()};
    // The plot and the statistics take every cycle of the kept runs: from the kept table
    // when it holds every chronon, else from the kept runs run once more.
    work.replaysKept = ReplaysKept(request, start);
    work.measures = MeasuresOf(request);
    work.measureEvery = std::max<std::int64_t>(request.measureEvery, 1);
    if ((outputs.plot || outputs.stats) && start.runs > 0 && !work.replaysKept) {
        if (const int error = ReplayTable(plan, start, folder.File("table"), work)) {
            throw WriteFailure("-o: cannot read " + FileProblem(folder.File("table"), error));
        }
    }
    const std::int64_t taken = RunWork(plan, folder, start, work, threads, progress);
    if (outputs.measures) {
        const std::string header = MeasuresTable::Header(work.measures);
        outputs.measures->Stream() << header;
        outputs.measures->EndFrame();
        std::vector<std::string> columns;
        for (const std::string_view name :
             SplitFields(std::string_view(header).substr(0, header.size() - 1), ',')) {
            columns.emplace_back(name);
        }
        std::optional<MeasuresChart> chart;
        if (outputs.measuresPlot) {
            chart.emplace(columns);
            chart->SetMetadata(MeasuresPlotMetadata(plan));
        }
        // The statistics file adds the combination's measures; the indices take none.
        StatsStream* stats = outputs.statsFile ? outputs.stats.get() : nullptr;
        if (stats != nullptr) {
            stats->BeginMeasures(columns);
        }
        std::function<void(const std::vector<double>&)> onRow;
        if (chart || stats != nullptr) {
            onRow = [&chart, stats](const std::vector<double>& row) {
                if (chart) {
                    chart->Row(row);
                }
                if (stats != nullptr) {
                    stats->MeasuresRow(row);
                }
            };
        }
        CopyMeasures(plan, folder, *outputs.measures, onRow);
        if (stats != nullptr) {
            stats->EndMeasures();
        }
        if (chart &&
            !chart->Draw(outputs.measuresPlot->Stream(), *PlotFormatOf(request.measuresPlotPath))) {
            throw WriteFailure("--measures-plot: cannot draw the measures");
        }
    }
    if (outputs.plotFile && outputs.plot) {
        outputs.plot->WriteTo(outputs.plotFile->Stream());
    }
    std::vector<std::string> chartPaths;
    std::vector<ChartOutput> charts;
    if (outputs.plot && !request.plotDir.empty()) {
        charts = WriteCharts(outputs.plot->Drawn(), request);
        for (const ChartOutput& chart : charts) {
            chartPaths.push_back(chart.path);
        }
    }
    if (outputs.statsFile) {
        outputs.stats->Write(outputs.statsFile->Stream());
    }
    if (outputs.indicesFile) {
        const explore::StudyIndices indices = explore::ComputeIndices(
            request, StudyOf(request, plan.BaseSeed()), outputs.stats->Statistics());
        explore::WriteIndices(outputs.indicesFile->Stream(), indices);
        if (outputs.plotFile) {
            DrawIndices(outputs.plotFile->Stream(), request.plotPath, indices);
        }
    }
    if (outputs.designFile) {
        explore::WriteDesign(outputs.designFile->Stream(), request.design, request.runs);
    }
    if (outputs.fields) {
        FinishFieldOutputs(*outputs.fields, outputs.fieldFiles);
    }
    if (outputs.package) {
        outputs.package->Stream() << PackageText(request, plan, outputs.packagePath,
                                                 outputs.started, chartPaths);
    }
    for (Output* file : outputs.Files()) {
        if (file != nullptr) {
            file->Close();
        }
    }
    for (const ChartOutput& chart : charts) {
        chart.file->Close();
    }
    // The charts before the other files: the descriptor, which lists them, comes last.
    for (const ChartOutput& chart : charts) {
        chart.file->Commit();
    }
    for (Output* file : outputs.Files()) {
        if (file != nullptr) {
            file->Commit();
        }
    }
    return taken;
}

}  // namespace

void RunSweep(const BatchRequest& asked, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    const KeptSweep kept = FindKept(asked);
    const std::uint32_t baseSeed = BaseSeed(asked, kept, err);
    const BatchRequest request = WithDesign(asked, baseSeed);
    const SweepPlan plan(request, baseSeed);
    std::string record = PlanRecord::Of(
        plan, request.longTable, !request.summaryPath.empty(), request.every,
        request.snapshotPath.empty() ? 0 : std::max<std::int64_t>(request.snapshotEvery, 1));
    // The runs kept for --resume hold their measures: a line a sweep without them never had.
    if (const MeasureSelection measures = MeasuresOf(request); measures.Any()) {
        record += "measures " + MeasureListText(measures) + " every " +
                  std::to_string(std::max<std::int64_t>(request.measureEvery, 1)) + '\n';
    }
    if (kept.record && plan.IsSweep() && kept.record->find("\nrun-seeds ") == std::string::npos) {
        throw Refusal("--resume: the runs kept in '" + kept.path +
                      "' were made by an earlier kelvane-batch, whose run seeds could repeat "
                      "within a sweep; the runs still to do would get other seeds, so they "
                      "cannot be continued (remove it to start over)");
    }
    if (kept.record && *kept.record != record) {
        throw Refusal("--resume: the runs kept in '" + kept.path + "' belong to another plan: " +
                      PlanRecord::FirstDifference(*kept.record, record) +
                      " (remove it to start over)");
    }
    err << PlacementWarning(request);
    if (request.dryRun) {
        std::optional<Checkpoint> done;
        if (kept.record) {
            done = SweepFolder::ReadCheckpoint(kept.path);
        }
        PrintPlan(out, plan, request, done, kept.path);
        return;
    }

    // From here on files are written.
    SweepFolder folder;
    const Checkpoint start = OpenFolder(request, plan, kept, record, folder, err);
    const SweepOutputs outputs = OpenOutputs(request, plan, folder, start, kept.path, out);
    const unsigned threads = ThreadCount(request);
    ProgressLine progress(err, ProgressFor(request, errIsTerminal), request.chronons, threads);
    // From here on an interruption is only recorded: during the runs RunWork notices it and
    // keeps the finished runs; once they are done the outputs are finished and committed,
    // which ending the process at once could leave half-made.
    const StopsHonoured honoured;
    // The staged files are dropped when the work fails: nothing incomplete appears under
    // their names. What is kept for --resume is said with the error.
    try {
        const std::int64_t taken =
            RunPlan(request, plan, folder, start, outputs, progress, threads);
        if (plan.StopsEarly()) {
            err << "kelvane-batch: replicates until sure: " + std::to_string(taken) + " of " +
                       std::to_string(plan.ShardRunCount()) +
                       " runs taken, the rest skipped (each combination's runs: the summary's "
                       "rows, --stats' runs column)\n";
        }
    } catch (const Interrupted& stop) {
        progress.Break();
        std::string line = stop.what();
        if (folder.IsKept()) {
            const Checkpoint done = SweepFolder::ReadCheckpoint(kept.path);
            line += ": " + std::to_string(done.runs) + " of " +
                    std::to_string(plan.ShardRunCount()) + " runs are kept in '" + kept.path +
                    "'; the same command with --resume goes on from there";
        }
        throw Interrupted(stop.Signal(), line);
    } catch (const std::exception& failure) {
        progress.Break();
        std::string line = failure.what();
        if (folder.IsKept()) {
            line += " (" + std::to_string(SweepFolder::ReadCheckpoint(kept.path).runs) + " of " +
                    std::to_string(plan.ShardRunCount()) + " runs are kept in '" + kept.path +
                    "' for --resume)";
        }
        throw WriteFailure(line);
    }
    folder.Remove();
}

}  // namespace kelvane
