#include "BatchCommand.h"

#include <sched.h>

#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <thread>

#include "BatchOptions.h"
#include "BatchRun.h"
#include "Ocean.h"
#include "OutputFiles.h"
#include "PlotCommand.h"
#include "ProgressLine.h"
#include "RunScheduler.h"
#include "StagedFile.h"
#include "SweepCsv.h"
#include "SweepPlan.h"

namespace kelvane {

namespace {

// A write that failed during the work: the line names the flag, the file and the cause.
class WriteFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One output of the command: a staged file, or standard output for "-o -".
class Output {
public:
    Output(std::string flag, const std::string& path, std::ostream& standardOutput)
        : flag_(std::move(flag)) {
        if (path == "-") {
            stream_ = &standardOutput;
        } else {
            file_ = std::make_unique<StagedFile>(path);
            stream_ = &file_->Stream();
        }
    }

    std::ostream& Stream() { return *stream_; }
    bool IsOpen() const { return !file_ || file_->IsOpen(); }
    // Throws a WriteFailure when a write has failed so far.
    void Check() const {
        if (!*stream_ || (file_ && file_->Error() != 0)) {
            throw WriteFailure(Problem());
        }
    }
    // Writes everything out; throws a WriteFailure when it cannot.
    void Close() {
        if (file_ ? !file_->Close() : !stream_->flush()) {
            throw WriteFailure(Problem());
        }
    }
    // Makes the closed output complete under its name; throws a WriteFailure when it cannot.
    void Commit() {
        if (file_ && !file_->Commit()) {
            throw WriteFailure(Problem());
        }
    }
    std::string Problem() const {
        if (!file_) {
            return flag_ + ": cannot write standard output";
        }
        return flag_ + ": cannot write " + FileProblem(file_->Path(), file_->Error());
    }

private:
    std::string flag_;
    std::unique_ptr<StagedFile> file_;
    std::ostream* stream_ = nullptr;
};

// The files a command writes, each staged until the end.
struct Outputs {
    std::unique_ptr<Output> table;
    std::unique_ptr<Output> summary;
    std::unique_ptr<Output> plot;
};

// Every core this process may run on: its CPU set (taskset, a cluster's allocation).
unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned ThreadCount(const BatchRequest& request) {
    return request.threads.value_or(0) > 0 ? *request.threads : UsableCores();
}

// One line when the percentages ask for more animals than the field has cells: the model
// then places fewer, fish first, and the runs go on with what was placed.
std::string PlacementWarning(const BatchRequest& request) {
    const int edge = Parameters{}.FieldSize;
    const std::int64_t cells = static_cast<std::int64_t>(edge) * edge;
    std::int64_t pairs = 0;
    std::int64_t overAsking = 0;
    std::string example;
    for (const std::int32_t fishPercent : request.fishPercent) {
        for (const std::int32_t sharkPercent : request.sharkPercent) {
            ++pairs;
            const std::int64_t fishAsked = PopulationCount(edge, fishPercent);
            const std::int64_t sharksAsked = PopulationCount(edge, sharkPercent);
            const std::int64_t fish = std::min(fishAsked, cells);
            const std::int64_t sharks = std::min(sharksAsked, cells - fish);
            if (fish == fishAsked && sharks == sharksAsked) {
                continue;
            }
            if (++overAsking == 1) {
                example = "--fish-percent " + std::to_string(fishPercent) +
                          " and --shark-percent " + std::to_string(sharkPercent) + " ask for " +
                          std::to_string(fishAsked) + " fish and " + std::to_string(sharksAsked) +
                          " sharks on " + std::to_string(cells) +
                          " cells: " + std::to_string(fish) + " fish and " +
                          std::to_string(sharks) + " sharks are placed";
            }
        }
    }
    if (overAsking == 0) {
        return {};
    }
    std::string line = "kelvane-batch: warning: " + example;
    if (overAsking > 1) {
        line += " (" + std::to_string(overAsking - 1) + " more of the " + std::to_string(pairs) +
                " percentage pairs also place fewer than asked)";
    }
    return line + '\n';
}

// The columns of the table: the three of a plain run, or the long table of a sweep (and
// of --long).
bool WritesLongTable(const SweepPlan& plan) {
    return plan.IsSweep() || plan.Request().longTable;
}

// A plan of one run: the table streamed as the run goes.
void RunSingle(const SweepPlan& plan, Output& table, Output* summary, Output* plot,
               ProgressLine& progress) {
    const bool longTable = WritesLongTable(plan);
    table.Stream() << (longTable ? SweepCsv::LongHeader() : "chronon,fish,sharks\n");
    std::optional<Plot> drawing;
    if (plot != nullptr) {
        drawing.emplace(PlotContextOf(plan));
    }
    if (plan.ShardRunCount() == 0) {
        if (drawing) {
            DrawPlot(*drawing, plot->Stream(), plan.Request().plotPath);  // says: no runs
        }
        return;
    }
    const PlannedRun run = plan.Run(plan.ShardRun(0));
    const std::string columns = longTable ? SweepCsv::RunColumns(run) : std::string();
    RunSummary runSummary;
    std::int64_t cycles = 0;
    std::string rows;
    if (drawing) {
        drawing->BeginRun(PlotRunOf(run));
    }
    RunOcean(run.settings, run.seed, [&](const CycleCounts& c) {
        SweepCsv::AppendCycle(rows, columns, c);
        runSummary.Add(c);
        if (drawing) {
            drawing->Cycle(c);
        }
        if (++cycles % 1024 == 0) {
            table.Stream() << rows;
            rows.clear();
            table.Check();
            progress.Update(0, cycles);
        }
    });
    table.Stream() << rows;
    table.Check();
    progress.Finish(1, cycles);
    if (summary != nullptr) {
        summary->Stream() << SweepCsv::SummaryRow(run, runSummary);
    }
    if (drawing) {
        drawing->EndRun();
        DrawPlot(*drawing, plot->Stream(), plan.Request().plotPath);
    }
}

// A sweep: runs in parallel, written in run order as they finish.
void RunSweep(const SweepPlan& plan, unsigned threads, Output& table, Output* summary, Output* plot,
              ProgressLine& progress) {
    table.Stream() << SweepCsv::LongHeader();
    std::optional<Plot> drawing;
    if (plot != nullptr) {
        drawing.emplace(PlotContextOf(plan));
    }
    std::atomic<std::int64_t> cyclesDone{0};
    std::int64_t runsDone = 0;
    const bool keepSeries = plot != nullptr;

    auto work = [&](std::int64_t k) {
        FinishedRun finished;
        finished.run = plan.Run(plan.ShardRun(k));
        const std::string columns = SweepCsv::RunColumns(finished.run);
        RunOcean(finished.run.settings, finished.run.seed, [&](const CycleCounts& c) {
            SweepCsv::AppendCycle(finished.rows, columns, c);
            finished.summary.Add(c);
            if (keepSeries) {
                finished.series.push_back(c);
            }
            cyclesDone.fetch_add(1, std::memory_order_relaxed);
        });
        return finished;
    };
    auto deliver = [&](FinishedRun&& finished) {
        table.Stream() << finished.rows;
        // No point in computing what cannot be written (a full disk, a closed pipe).
        table.Check();
        if (summary != nullptr) {
            summary->Stream() << SweepCsv::SummaryRow(finished.run, finished.summary);
        }
        if (drawing) {
            drawing->BeginRun(PlotRunOf(finished.run));
            for (const CycleCounts& c : finished.series) {
                drawing->Cycle(c);
            }
            drawing->EndRun();
        }
        ++runsDone;
        progress.Update(runsDone, cyclesDone.load(std::memory_order_relaxed));
    };
    auto idle = [&] { progress.Update(runsDone, cyclesDone.load(std::memory_order_relaxed)); };

    RunScheduler(threads, plan.ShardRunCount()).Run(work, deliver, idle);
    progress.Finish(runsDone, cyclesDone.load());
    if (drawing) {
        DrawPlot(*drawing, plot->Stream(), plan.Request().plotPath);
    }
}

}  // namespace

int BatchMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
              bool errIsTerminal) {
    const ParsedArguments parsed = ParseBatchArguments(arguments);
    switch (parsed.command) {
        case BatchCommand::Help:
            PrintBatchHelp(out);
            return kBatchOk;
        case BatchCommand::Version:
            out << "kelvane-batch " KELVANE_VERSION "\n";
            return kBatchOk;
        case BatchCommand::Error:
            err << "kelvane-batch: " << parsed.error << '\n';
            return kBatchBadInput;
        case BatchCommand::Run:
            break;
    }
    const BatchRequest& request = parsed.request;
    if (!request.fromPath.empty()) {
        return PlotFromTable(request, err);
    }
    if (const auto refused = RefusedOutputs(RequestedOutputs(request))) {
        err << "kelvane-batch: " << *refused << '\n';
        return kBatchBadInput;
    }
    std::uint32_t seed = 0;
    if (request.seed) {
        seed = *request.seed;
    } else {
        // The seed is part of the result: without it an interesting run cannot be repeated.
        seed = std::random_device{}();
        err << "kelvane-batch: seed " + std::to_string(seed) + '\n';  // one write
    }
    const SweepPlan plan(request, seed);
    err << PlacementWarning(request);

    Outputs files;
    files.table = std::make_unique<Output>("-o", request.outputPath, out);
    if (!request.summaryPath.empty()) {
        files.summary = std::make_unique<Output>("--summary", request.summaryPath, out);
    }
    if (!request.plotPath.empty()) {
        files.plot = std::make_unique<Output>("--plot", request.plotPath, out);
    }
    for (const Output* file : {files.table.get(), files.summary.get(), files.plot.get()}) {
        if (file != nullptr && !file->IsOpen()) {
            err << "kelvane-batch: " << file->Problem() << '\n';
            return kBatchBadInput;
        }
    }
    if (files.summary) {
        files.summary->Stream() << SweepCsv::SummaryHeader();
    }

    const bool showProgress = errIsTerminal && !request.quiet;
    ProgressLine progress(err, showProgress, plan.ShardRunCount(), request.chronons);
    try {
        if (plan.IsSweep()) {
            RunSweep(plan, ThreadCount(request), *files.table, files.summary.get(),
                     files.plot.get(), progress);
        } else {
            RunSingle(plan, *files.table, files.summary.get(), files.plot.get(), progress);
        }
        const std::vector<Output*> all = {files.table.get(), files.summary.get(), files.plot.get()};
        for (Output* file : all) {
            if (file != nullptr) {
                file->Close();
            }
        }
        for (Output* file : all) {
            if (file != nullptr) {
                file->Commit();
            }
        }
    } catch (const std::exception& failure) {
        // The staged files are dropped: nothing incomplete appears under their names.
        err << (showProgress ? "\n" : "") << "kelvane-batch: " << failure.what() << '\n';
        return kBatchWriteFailed;
    }
    return kBatchOk;
}

}  // namespace kelvane
