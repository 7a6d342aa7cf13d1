#include "BatchCommand.h"

#include <atomic>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "BatchOptions.h"
#include "BatchRun.h"
#include "PopulationPlot.h"
#include "ProgressLine.h"
#include "Random.h"
#include "RunScheduler.h"
#include "StagedFile.h"
#include "SweepCsv.h"
#include "SweepPlan.h"
#include "SweepPlot.h"

namespace kelvane {

namespace {

// The files a command writes, each staged until the end. A path of "-" or an empty path
// has no file: the table goes to standard output or is not written.
struct Outputs {
    std::unique_ptr<StagedFile> table;
    std::unique_ptr<StagedFile> summary;
    std::unique_ptr<StagedFile> plot;
};

// Opens the staged file for `path` under `flag`; an error line and false when it cannot.
bool Stage(std::unique_ptr<StagedFile>& file, const std::string& path, const char* flag,
           std::ostream& err) {
    if (path.empty() || path == "-") {
        return true;
    }
    file = std::make_unique<StagedFile>(path);
    if (!file->IsOpen()) {
        err << "kelvane-batch: " << flag << ": cannot write '" << path << "'\n";
        return false;
    }
    return true;
}

unsigned ThreadCount(const BatchRequest& request) {
    if (request.threads) {
        return *request.threads;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// A plan of one run: the three-column table of a plain run, streamed as the run goes.
void RunSingle(const SweepPlan& plan, std::ostream& table, std::ostream* summary,
               std::ostream* plot, ProgressLine& progress) {
    table << "chronon,fish,sharks\n";
    if (plan.ShardRunCount() == 0) {
        if (plot != nullptr) {
            PopulationPlot::WriteRun(*plot, plan.Run(1), {});  // empty axes, still a valid file
        }
        return;
    }
    const PlannedRun run = plan.Run(plan.ShardRun(0));
    RunSummary runSummary;
    std::vector<CycleCounts> series;
    std::int64_t cycles = 0;
    RunOcean(run.settings, run.seed, [&](const CycleCounts& c) {
        table << c.chronon << ',' << c.fish << ',' << c.sharks << '\n';
        runSummary.Add(c);
        if (plot != nullptr) {
            series.push_back(c);
        }
        if (++cycles % 1024 == 0) {
            if (!table) {
                throw std::runtime_error("could not write the table");
            }
            progress.Update(0, cycles);
        }
    });
    progress.Finish(1, cycles);
    if (summary != nullptr) {
        *summary << SweepCsv::SummaryRow(run, runSummary);
    }
    if (plot != nullptr) {
        PopulationPlot::WriteRun(*plot, run, series);
    }
}

// A sweep: runs in parallel, written in run order as they finish.
void RunSweep(const SweepPlan& plan, unsigned threads, std::ostream& table, std::ostream* summary,
              std::ostream* plot, ProgressLine& progress) {
    table << SweepCsv::LongHeader();
    std::unique_ptr<SweepPlot> sweepPlot;
    if (plot != nullptr) {
        sweepPlot = std::make_unique<SweepPlot>(plan);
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
        table << finished.rows;
        if (!table) {
            // No point in computing what cannot be written (a full disk, a closed pipe).
            throw std::runtime_error("could not write the table");
        }
        if (summary != nullptr) {
            *summary << SweepCsv::SummaryRow(finished.run, finished.summary);
        }
        if (sweepPlot) {
            sweepPlot->Add(finished.run.combination, finished.series);
        }
        ++runsDone;
        progress.Update(runsDone, cyclesDone.load(std::memory_order_relaxed));
    };
    auto idle = [&] { progress.Update(runsDone, cyclesDone.load(std::memory_order_relaxed)); };

    RunScheduler(threads, plan.ShardRunCount()).Run(work, deliver, idle);
    progress.Finish(runsDone, cyclesDone.load());
    if (sweepPlot) {
        sweepPlot->WriteTo(*plot);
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
    const SweepPlan plan(request, request.seed.value_or(SeedFromClock()));

    Outputs files;
    if (!Stage(files.table, request.outputPath, "-o", err) ||
        !Stage(files.summary, request.summaryPath, "--summary", err) ||
        !Stage(files.plot, request.plotPath, "--plot", err)) {
        return kBatchBadInput;
    }
    std::ostream& table = files.table ? files.table->Stream() : out;
    std::ostream* summary = files.summary ? &files.summary->Stream() : nullptr;
    std::ostream* plot = files.plot ? &files.plot->Stream() : nullptr;
    if (summary != nullptr) {
        *summary << SweepCsv::SummaryHeader();
    }

    const bool showProgress = errIsTerminal && !request.quiet;
    ProgressLine progress(err, showProgress, plan.ShardRunCount(), request.chronons);
    try {
        if (plan.IsSweep()) {
            RunSweep(plan, ThreadCount(request), table, summary, plot, progress);
        } else {
            RunSingle(plan, table, summary, plot, progress);
        }
    } catch (const std::exception& failure) {
        // The staged files are dropped: nothing incomplete appears under their names.
        err << (showProgress ? "\n" : "") << "kelvane-batch: " << failure.what() << '\n';
        return kBatchWriteFailed;
    }

    if (!files.table && !out.flush()) {
        err << "kelvane-batch: could not write the table to standard output\n";
        return kBatchWriteFailed;
    }
    int exit = kBatchOk;
    for (const auto& [file, flag] :
         {std::pair{files.table.get(), "-o"}, std::pair{files.summary.get(), "--summary"},
          std::pair{files.plot.get(), "--plot"}}) {
        if (file != nullptr && !file->Commit()) {
            err << "kelvane-batch: " << flag << ": could not write '" << file->Path() << "'\n";
            exit = kBatchWriteFailed;
        }
    }
    return exit;
}

}  // namespace kelvane
