#include "PlotCommand.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>

#include "BatchError.h"
#include "ChartFiles.h"
#include "CompressedInput.h"
#include "CompressingBuffer.h"
#include "Compression.h"
#include "FileBuffer.h"
#include "OutputFiles.h"
#include "Plot.h"
#include "RunPlot.h"
#include "RunTable.h"
#include "StagedFile.h"
#include "StatsStream.h"
#include "SweepCsv.h"
#include "SweepPackage.h"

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

}  // namespace

void PlotFromTable(const BatchRequest& request) {
    std::vector<NamedOutput> outputs;
    for (const NamedOutput& output : RequestedOutputs(request)) {
        if (output.flag == "--plot" || output.flag == "--stats") {
            outputs.push_back(output);
        }
    }
    if (const auto refused = RefusedOutputs(outputs)) {
        throw Refusal(*refused);
    }
    for (const auto& [flag, input] :
         {std::pair{"--from", request.fromPath}, std::pair{"--summary", request.summaryPath}}) {
        for (const NamedOutput& output : outputs) {
            if (!input.empty() && SameFile(input, output.path)) {
                throw Refusal(std::string(flag) + " '" + input + "' and " + output.flag + " '" +
                              output.path + "' name the same file; the " +
                              (output.flag == "--plot" ? "plot" : "statistics") +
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
    if (every > 1) {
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
    std::optional<RecordedRuns> checked;
    if (recorded) {
        checked.emplace(*recorded, request.fromPath, streams);
    }
    try {
        ReadRunTable(table->Stream(), request.fromPath,
                     checked ? static_cast<RunStream&>(*checked) : streams,
                     summary.empty() ? nullptr : &summary, request.summaryPath);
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
        } else {
            // Compressed as its name asks, as in a sweep.
            std::string ignored;
            const Compression packed =
                CompressionForName(output.path, ignored).value_or(Compression::None);
            if (packed == Compression::None) {
                stats.Write(file.Stream());
            } else {
                CompressingBuffer compressing(packed, *file.Stream().rdbuf());
                std::ostream text(&compressing);
                stats.Write(text);
                if (!text || !compressing.EndFrame() || compressing.Failed()) {
                    throw WriteFailure(
                        output.flag + ": cannot write " +
                        FileProblem(output.path, file.Error() != 0 ? file.Error() : EIO));
                }
            }
        }
        if (!file.Close()) {
            throw WriteFailure(output.flag + ": cannot write " +
                               FileProblem(output.path, file.Error()));
        }
    }
    std::vector<ChartOutput> charts;
    if (!request.plotDir.empty()) {
        charts = WriteCharts(plot, request);
        for (const ChartOutput& chart : charts) {
            chart.file->Close();
        }
    }
    for (const ChartOutput& chart : charts) {
        chart.file->Commit();
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (!files[k]->Commit()) {
            throw WriteFailure(outputs[k].flag + ": cannot write " +
                               FileProblem(outputs[k].path, files[k]->Error()));
        }
    }
}

}  // namespace kelvane
