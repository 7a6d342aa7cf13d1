#include "PlotCommand.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "BatchError.h"
#include "ChartFiles.h"
#include "CompressedInput.h"
#include "CompressingBuffer.h"
#include "Compression.h"
#include "FileBuffer.h"
#include "MeasuresChart.h"
#include "MeasuresTable.h"
#include "OutputFiles.h"
#include "Plot.h"
#include "RowOrder.h"
#include "RunPlot.h"
#include "RunTable.h"
#include "StagedFile.h"
#include "StatsStream.h"
#include "SweepCsv.h"
#include "SweepPackage.h"
#include "TableFormat.h"

namespace kelvane {

namespace {

// Opens an input named by `flag`, plain or compressed; refuses the command when it cannot.
void OpenInput(std::unique_ptr<CompressedInput>& in, const std::string& path, const char* flag) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        throw Refusal(std::string(flag) + ": cannot read " + FileProblem(path, EISDIR));
    }
    in = std::make_unique<CompressedInput>(path);
    if (in->OpenError() != 0) {
        throw Refusal(std::string(flag) + ": cannot read " + FileProblem(path, in->OpenError()));
    }
}

// A compressed input whose data ended early reads as a short table: refused instead.
void CheckWhole(const CompressedInput& in, const std::string& path) {
    if (!in.Problem().empty()) {
        throw TableError(path, 0, in.Problem());
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

// The runs of a table handed to each of the outputs asked for.
class OutputStreams : public RunStream {
public:
    explicit OutputStreams(std::vector<RunStream*> streams) : streams_(std::move(streams)) {}
    void BeginRun(const PlotRun& run) override {
        for (RunStream* s : streams_) {
            s->BeginRun(run);
        }
    }
    void Cycle(const CycleCounts& counts) override {
        for (RunStream* s : streams_) {
            s->Cycle(counts);
        }
    }
    void EndRun(const std::optional<RunOutcome>& known) override {
        for (RunStream* s : streams_) {
            s->EndRun(known);
        }
    }

private:
    std::vector<RunStream*> streams_;
};

// The runs of a table with their parameters, on their way to `next`.
class TableRuns : public RunStream {
public:
    explicit TableRuns(RunStream& next) : next_(next) {}
    void BeginRun(const PlotRun& run) override {
        described_ = described_ && run.described;
        runs_[run.number] = StatsParameters(run.settings);
        next_.BeginRun(run);
    }
    void Cycle(const CycleCounts& counts) override { next_.Cycle(counts); }
    void EndRun(const std::optional<RunOutcome>& known) override { next_.EndRun(known); }

    // By run number; only when every run came with its parameters.
    const std::map<std::int64_t, std::vector<std::int32_t>>* Runs() const {
        return described_ ? &runs_ : nullptr;
    }

private:
    RunStream& next_;
    std::map<std::int64_t, std::vector<std::int32_t>> runs_;
    bool described_ = true;
};

// Reads the measures table at `path` (named by --measures) into `onHeader` and `onRow`, its
// rows held to the order of a table written with --measure-every K (`recordedEvery` when the
// sweep's descriptor records it, else read from its rows on a first pass, which a pipe does
// not allow) and, when `runs` are known, to the table's runs: each of them once, with its
// parameters. Throws a TableError naming the file and the line, or a Refusal.
void ReadMeasures(const std::string& path, const std::string& tablePath,
                  std::optional<std::int64_t> recordedEvery,
                  const std::map<std::int64_t, std::vector<std::int32_t>>* runs,
                  const std::function<void(const std::vector<std::string>&)>& onHeader,
                  const std::function<void(const std::vector<double>&)>& onRow) {
    std::vector<std::string> header;
    std::size_t runColumn = 0;
    std::size_t chrononColumn = 0;
    std::vector<double> values;
    // Hands each row after the header to `row` with its line number; the header to onHeader
    // first on the pass that delivers the rows.
    auto read = [&](const std::function<void(std::int64_t)>& row, bool delivers) {
        std::unique_ptr<CompressedInput> in;
        OpenInput(in, path, "--measures");
        std::string line;
        std::int64_t number = 0;
        while (std::getline(in->Stream(), line)) {
            ++number;
            if (number == 1) {
                header.clear();
                for (const std::string_view name : SplitFields(line, ',')) {
                    header.emplace_back(name);
                }
                auto at = [&](const std::string& name) {
                    const auto found = std::find(header.begin(), header.end(), name);
                    if (found == header.end()) {
                        throw TableError(path, 1,
                                         "no column '" + name + "': it is not a --measures table");
                    }
                    return static_cast<std::size_t>(found - header.begin());
                };
                runColumn = at("run");
                chrononColumn = at("chronon");
                if (delivers) {
                    onHeader(header);
                }
                continue;
            }
            MeasuresTable::RowValues(line, values);
            if (values.size() != header.size()) {
                throw TableError(path, number,
                                 std::to_string(values.size()) + " fields, the header has " +
                                     std::to_string(header.size()));
            }
            for (const std::size_t c : {runColumn, chrononColumn}) {
                if (!std::isfinite(values[c])) {
                    throw TableError(path, number, "no whole number in column '" + header[c] + "'");
                }
            }
            row(number);
        }
        CheckWhole(*in, path);
        if (number == 0) {
            throw TableError(path, 1, "the file is empty: it is not a --measures table");
        }
    };
    auto runAt = [&] { return static_cast<std::int64_t>(values[runColumn]); };
    if (!recordedEvery) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            throw Refusal("--measures: '" + path +
                          "' is not a regular file: without the sweep's data package beside the "
                          "table its --measure-every is found by reading it twice");
        }
        MeasuresTable::MeasuredEvery every;
        read(
            [&](std::int64_t) {
                every.Row(runAt(), static_cast<std::int64_t>(values[chrononColumn]));
            },
            false);
        recordedEvery = every.Every();
    }

    RowOrder order(*recordedEvery);
    std::set<std::int64_t> measured;
    std::int64_t run = 0;
    read(
        [&](std::int64_t number) {
            if (measured.empty() || runAt() != run) {
                run = runAt();
                if (const auto problem = order.BeginRun(run)) {
                    throw TableError(path, number, *problem);
                }
                if (runs != nullptr) {
                    const auto known = runs->find(run);
                    if (known == runs->end()) {
                        throw TableError(
                            path, number,
                            "run " + std::to_string(run) + " is not a run of '" + tablePath + "'");
                    }
                    for (std::size_t p = 0; p < known->second.size(); ++p) {
                        const std::size_t c = runColumn + 2 + p;
                        if (c >= chrononColumn || values[c] != known->second[p]) {
                            throw TableError(path, number,
                                             "run " + std::to_string(run) +
                                                 " has other parameters than in '" + tablePath +
                                                 "'");
                        }
                    }
                }
                measured.insert(run);
            }
            if (const auto problem =
                    order.Chronon(static_cast<std::int64_t>(values[chrononColumn]))) {
                throw TableError(path, number, *problem);
            }
            onRow(values);
        },
        true);
    if (runs != nullptr) {
        for (const auto& [number, parameters] : *runs) {
            if (!measured.contains(number)) {
                throw Refusal("--measures: '" + path + "' has no rows of run " +
                              std::to_string(number) + " of '" + tablePath + "'");
            }
        }
    }
}

// Compressed as its name asks, as in a sweep: `write` writes the text.
void WriteText(StagedFile& file, const NamedOutput& output,
               const std::function<void(std::ostream&)>& write) {
    std::string ignored;
    const Compression packed = CompressionForName(output.path, ignored).value_or(Compression::None);
    if (packed == Compression::None) {
        write(file.Stream());
        return;
    }
    CompressingBuffer compressing(packed, *file.Stream().rdbuf());
    std::ostream text(&compressing);
    write(text);
    if (!text || !compressing.EndFrame() || compressing.Failed()) {
        throw WriteFailure(output.flag + ": cannot write " +
                           FileProblem(output.path, file.Error() != 0 ? file.Error() : EIO));
    }
}

}  // namespace

void PlotFromTable(const BatchRequest& request) {
    std::vector<NamedOutput> outputs;
    for (const NamedOutput& output : RequestedOutputs(request)) {
        if (output.flag == "--plot" || output.flag == "--stats" ||
            output.flag == "--measures-plot") {
            outputs.push_back(output);
        }
    }
    if (const auto refused = RefusedOutputs(outputs)) {
        throw Refusal(*refused);
    }
    for (const auto& [flag, input] :
         {std::pair{"--from", request.fromPath}, std::pair{"--summary", request.summaryPath},
          std::pair{"--measures", request.measuresPath}}) {
        for (const NamedOutput& output : outputs) {
            if (!input.empty() && SameFile(input, output.path)) {
                throw Refusal(std::string(flag) + " '" + input + "' and " + output.flag + " '" +
                              output.path + "' name the same file; the " +
                              (output.flag == "--stats" ? "statistics" : "plot") +
                              " would replace the file read");
            }
        }
    }
    if (!request.plotDir.empty()) {
        PrepareChartFolder(request.plotDir);
    }
    std::unique_ptr<CompressedInput> table;
    OpenInput(table, request.fromPath, "--from");

    // A data package beside the table tells the plan: its seed, stop rule and size.
    const std::optional<RecordedSweep> recorded = RecordedSweepOf(request.fromPath);
    // The --every K the table was written with: given, or as its descriptor records it. A
    // thinned table is refused before its summary is read.
    const std::int64_t every = request.every > 1 || !recorded ? request.every : recorded->every;
    if (recorded && every != recorded->every) {
        throw Refusal("--every " + std::to_string(every) + ": '" + recorded->packagePath +
                      "' records the table as written with --every " +
                      std::to_string(recorded->every));
    }
    // The measures page alone takes of the table only its runs, which a thinned table holds.
    const bool countsNeeded = !request.plotPath.empty() || !request.statsPath.empty();
    if (every > 1 && countsNeeded) {
        // Every line, band, survival curve and spectrum is built from every chronon of a
        // run; drawing the kept rows as if they were all would show runs that never were.
        throw Refusal("--from: '" + request.fromPath + "' was written with --every " +
                      std::to_string(every) + " and keeps only " + EveryKthChronon(every) +
                      "; its plot and statistics need every chronon: make them with the sweep "
                      "(--plot, --stats), or write the table with --every 1");
    }
    std::map<std::int64_t, SummaryRow> summary;
    try {
        if (!request.summaryPath.empty()) {
            std::unique_ptr<CompressedInput> in;
            OpenInput(in, request.summaryPath, "--summary");
            summary = ReadSummaryTable(in->Stream(), request.summaryPath);
            CheckWhole(*in, request.summaryPath);
        }
    } catch (const TableError& error) {
        throw Refusal(std::string("--summary: ") + error.what());
    }

    PlotContext context = recorded ? PlotContextOf(recorded->plan) : PlotContext{};
    context.note = (context.note.empty() ? "" : context.note + ", ") + "drawn from " +
                   std::filesystem::path(request.fromPath).filename().string();
    // The table is checked to hold exactly the summary's runs, or the plan its descriptor
    // records: then they are known to be all. Otherwise a deleted run would pass unseen, so
    // the heading names the runs.
    context.runsKnown = !summary.empty() || recorded.has_value();
    context.oneRowMap = request.outcomeMap;
    // The summary tells the runs' length before their rows: the panels' bands need it.
    for (const auto& [number, row] : summary) {
        context.chronons = std::max(context.chronons.value_or(0), row.outcome.cycles);
    }
    Plot plot(context);
    StatsStream stats;
    std::vector<RunStream*> readers;
    if (!request.plotPath.empty() || !request.plotDir.empty()) {
        readers.push_back(&plot);
    }
    if (!request.statsPath.empty()) {
        readers.push_back(&stats);
    }
    OutputStreams streams(readers);
    TableRuns tableRuns(streams);
    std::optional<RecordedRuns> checked;
    if (recorded) {
        checked.emplace(*recorded, request.fromPath, tableRuns);
    }
    try {
        ReadRunTable(table->Stream(), request.fromPath,
                     checked ? static_cast<RunStream&>(*checked) : tableRuns,
                     summary.empty() ? nullptr : &summary, request.summaryPath, every);
        CheckWhole(*table, request.fromPath);
        if (checked) {
            checked->Finish();
        }
    } catch (const TableError& error) {
        // The summary's problems name the summary file, the table's the table.
        const std::string what = error.what();
        const bool inSummary =
            !request.summaryPath.empty() && what.rfind(request.summaryPath + ":", 0) == 0;
        throw Refusal((inSummary ? "--summary: " : "--from: ") + what);
    }
    if (!request.statsPath.empty() && !stats.Described()) {
        throw Refusal("--stats: '" + request.fromPath +
                      "' holds one run's three columns without its parameters: give its "
                      "--summary, or write the table with --long");
    }
    // The measures table of the same runs, for the measures page and the statistics.
    std::optional<MeasuresChart> chart;
    if (!request.measuresPath.empty()) {
        const bool counted = !request.statsPath.empty();
        try {
            ReadMeasures(
                request.measuresPath, request.fromPath,
                recorded && recorded->measureEvery > 0
                    ? std::optional<std::int64_t>(recorded->measureEvery)
                    : std::nullopt,
                tableRuns.Runs(),
                [&](const std::vector<std::string>& header) {
                    if (!request.measuresPlotPath.empty()) {
                        for (const char* needed : {"fish_bin_1", "g_ff_1"}) {
                            if (std::find(header.begin(), header.end(), needed) == header.end()) {
                                throw TableError(request.measuresPath, 1,
                                                 std::string("no column '") + needed +
                                                     "': --measures-plot needs the patches and "
                                                     "pairs measures");
                            }
                        }
                        chart.emplace(header);
                        if (recorded) {
                            chart->SetMetadata(MeasuresPlotMetadata(recorded->plan));
                        }
                    }
                    if (counted) {
                        stats.BeginMeasures(header);
                    }
                },
                [&](const std::vector<double>& row) {
                    if (chart) {
                        chart->Row(row);
                    }
                    if (counted) {
                        stats.MeasuresRow(row);
                    }
                });
        } catch (const TableError& error) {
            throw Refusal(std::string("--measures: ") + error.what());
        }
        if (counted) {
            stats.EndMeasures();
        }
    }

    // Every output is written and closed before any is committed under its name.
    std::vector<std::unique_ptr<StagedFile>> files;
    for (const NamedOutput& output : outputs) {
        auto& file = *files.emplace_back(std::make_unique<StagedFile>(output.path));
        if (!file.IsOpen()) {
            throw WriteFailure(output.flag + ": cannot write " +
                               FileProblem(output.path, file.Error()));
        }
        if (output.flag == "--plot") {
            DrawPlot(plot, file.Stream(), output.path);
        } else if (output.flag == "--measures-plot") {
            if (!chart->Draw(file.Stream(), *PlotFormatOf(output.path))) {
                throw WriteFailure("--measures-plot: cannot draw the measures");
            }
        } else {
            WriteText(file, output, [&stats](std::ostream& out) { stats.Write(out); });
        }
        if (!file.Close()) {
            throw WriteFailure(output.flag + ": cannot write " +
                               FileProblem(output.path, file.Error()));
        }
    }
    std::vector<ChartOutput> charts;
    if (!request.plotDir.empty()) {
        charts = WriteCharts(plot, request);
        for (const ChartOutput& written : charts) {
            written.file->Close();
        }
    }
    for (const ChartOutput& written : charts) {
        written.file->Commit();
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (!files[k]->Commit()) {
            throw WriteFailure(outputs[k].flag + ": cannot write " +
                               FileProblem(outputs[k].path, files[k]->Error()));
        }
    }
}

}  // namespace kelvane
