#include "BatchCommand.h"

#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "BatchOptions.h"
#include "BatchRun.h"
#include "Plot.h"
#include "ProgressLine.h"
#include "Random.h"
#include "RunScheduler.h"
#include "StagedFile.h"
#include "SweepCsv.h"
#include "SweepPlan.h"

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

PlotRun PlotRunOf(const PlannedRun& run) {
    PlotRun plotted;
    plotted.number = run.number;
    plotted.seed = run.seed;
    plotted.settings = run.settings;
    return plotted;
}

PlotContext PlotContextOf(const SweepPlan& plan) {
    PlotContext context;
    context.chronons = plan.Request().chronons;
    if (plan.IsSweep()) {
        context.baseSeed = plan.BaseSeed();
    }
    const ShardChoice& shard = plan.Request().shard;
    if (shard.count > 1) {
        context.note = "shard " + std::to_string(shard.index) + "/" + std::to_string(shard.count);
    }
    return context;
}

// A plan of one run: the three-column table of a plain run, streamed as the run goes.
void RunSingle(const SweepPlan& plan, std::ostream& table, std::ostream* summary, Plot* plot,
               ProgressLine& progress) {
    table << "chronon,fish,sharks\n";
    if (plan.ShardRunCount() == 0) {
        return;
    }
    const PlannedRun run = plan.Run(plan.ShardRun(0));
    RunSummary runSummary;
    std::int64_t cycles = 0;
    if (plot != nullptr) {
        plot->BeginRun(PlotRunOf(run));
    }
    RunOcean(run.settings, run.seed, [&](const CycleCounts& c) {
        table << c.chronon << ',' << c.fish << ',' << c.sharks << '\n';
        runSummary.Add(c);
        if (plot != nullptr) {
            plot->Cycle(c);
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
        plot->EndRun();
    }
}

// A sweep: runs in parallel, written in run order as they finish.
void RunSweep(const SweepPlan& plan, unsigned threads, std::ostream& table, std::ostream* summary,
              Plot* plot, ProgressLine& progress) {
    table << SweepCsv::LongHeader();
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
        if (plot != nullptr) {
            plot->BeginRun(PlotRunOf(finished.run));
            for (const CycleCounts& c : finished.series) {
                plot->Cycle(c);
            }
            plot->EndRun();
        }
        ++runsDone;
        progress.Update(runsDone, cyclesDone.load(std::memory_order_relaxed));
    };
    auto idle = [&] { progress.Update(runsDone, cyclesDone.load(std::memory_order_relaxed)); };

    RunScheduler(threads, plan.ShardRunCount()).Run(work, deliver, idle);
    progress.Finish(runsDone, cyclesDone.load());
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

    std::optional<PlotFormat> plotFormat;
    if (!request.plotPath.empty()) {
        plotFormat = PlotFormatOf(request.plotPath);
        if (!plotFormat) {
            err << "kelvane-batch: --plot: '" << request.plotPath
                << "' does not end in .png, .pdf or .svg\n";
            return kBatchBadInput;
        }
    }
    Outputs files;
    if (!Stage(files.table, request.outputPath, "-o", err) ||
        !Stage(files.summary, request.summaryPath, "--summary", err) ||
        !Stage(files.plot, request.plotPath, "--plot", err)) {
        return kBatchBadInput;
    }
    std::ostream& table = files.table ? files.table->Stream() : out;
    std::ostream* summary = files.summary ? &files.summary->Stream() : nullptr;
    std::unique_ptr<Plot> plot;
    if (files.plot) {
        plot = std::make_unique<Plot>(PlotContextOf(plan));
    }
    if (summary != nullptr) {
        *summary << SweepCsv::SummaryHeader();
    }

    const bool showProgress = errIsTerminal && !request.quiet;
    ProgressLine progress(err, showProgress, plan.ShardRunCount(), request.chronons);
    try {
        if (plan.IsSweep()) {
            RunSweep(plan, ThreadCount(request), table, summary, plot.get(), progress);
        } else {
            RunSingle(plan, table, summary, plot.get(), progress);
        }
        if (plot && !plot->Draw(files.plot->Stream(), *plotFormat).ok) {
            throw std::runtime_error("--plot: could not draw '" + request.plotPath + "'");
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
