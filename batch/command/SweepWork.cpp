#include "SweepWork.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <vector>

#include "BatchRun.h"
#include "CostEstimate.h"
#include "FileBuffer.h"
#include "Interruption.h"
#include "MeasuresTable.h"
#include "PlotCommand.h"
#include "RunScheduler.h"
#include "SweepCsv.h"
#include "TableFormat.h"

namespace kelvane {

bool WritesLongTable(const SweepPlan& plan, const BatchRequest& request) {
    return plan.IsSweep() || request.longTable;
}

namespace {

// A file the work writes itself: a run's spill file.
class SpillFile {
public:
    explicit SpillFile(std::string path) : path_(std::move(path)) {
        descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (descriptor_ < 0) {
            Fail(errno);
        }
        buffer_.Attach(descriptor_);
    }
    ~SpillFile() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
            ::unlink(path_.c_str());  // not finished: worthless
        }
    }
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    void Write(const std::string& text) {
        buffer_.sputn(text.data(), static_cast<std::streamsize>(text.size()));
        if (buffer_.Error() != 0) {
            Fail(buffer_.Error());
        }
    }
    // Closes the file and gives it its finished name.
    void Finish(const std::string& finishedPath) {
        if (!buffer_.Flush()) {
            Fail(buffer_.Error());
        }
        const int closed = ::close(descriptor_);
        descriptor_ = -1;
        if (closed != 0 || ::rename(path_.c_str(), finishedPath.c_str()) != 0) {
            const int error = errno;
            ::unlink(path_.c_str());
            Fail(error);
        }
    }

private:
    [[noreturn]] void Fail(int error) const {
        throw WriteFailure("-o: cannot write " + FileProblem(path_, error));
    }

    std::string path_;
    int descriptor_ = -1;
    FileBuffer buffer_;
};

// The outputs that take every run's cycles: the plot and the statistics.
class CycleReaders {
public:
    explicit CycleReaders(const WorkOutputs& outputs)
        : plot_(outputs.plot), stats_(outputs.stats) {}
    bool Any() const { return plot_ != nullptr || stats_ != nullptr; }
    void BeginRun(const PlannedRun& run) {
        if (plot_ != nullptr) {
            plot_->BeginRun(run);
        }
        if (stats_ != nullptr) {
            stats_->BeginRun(PlotRunOf(run));
        }
    }
    void Cycle(const CycleCounts& counts) {
        if (plot_ != nullptr) {
            plot_->Cycle(counts);
        }
        if (stats_ != nullptr) {
            stats_->Cycle(counts);
        }
    }
    void EndRun() {
        if (plot_ != nullptr) {
            plot_->EndRun();
        }
        if (stats_ != nullptr) {
            stats_->EndRun();
        }
    }

private:
    RunPlot* plot_;
    StatsStream* stats_;
};

void CheckStop() {
    if (const int signal = StopRequested()) {
        throw Interrupted(signal);
    }
}

// The spill file of a run's field layers, beside its rows.
std::string FieldSpillPath(const SweepFolder& folder, std::int64_t run) {
    return folder.SpillPath(run) + ".field";
}

// Runs one run into its spill file, and its layers and measures into theirs when the field's
// outputs or the measures take any. Those files are finished first: a run whose rows are
// finished has them all.
FinishedRun RunIntoSpill(const PlannedRun& run, const SweepFolder& folder, bool longTable,
                         const FieldRecording& recording, const WorkOutputs* measured,
                         std::atomic<std::int64_t>& computed) {
    FinishedRun finished;
    finished.run = run;
    finished.summary.emplace();
    std::optional<FieldRunRecorder> field;
    if (recording.Any()) {
        field.emplace(recording, FieldSpillPath(folder, run.number));
    }
    std::optional<RunMeasurer> measurer;
    std::optional<SpillFile> measures;
    std::string measureRows;
    const std::string runColumns = SweepCsv::RunColumns(run);
    if (measured != nullptr && measured->measures.Any()) {
        measurer.emplace(measured->measures, measured->measureEvery, run.settings);
        measures.emplace(MeasuresSpillPath(folder, run.number) + ".part");
    }
    SpillFile spill(folder.RunningPath(run.number));
    const std::string columns = longTable ? SweepCsv::RunColumns(run) : std::string();
    std::string rows;
    RunOcean(
        run.settings, run.seed,
        [&](const CycleCounts& c) {
            SweepCsv::AppendCycle(rows, columns, c);
            finished.summary->Add(c);
            ++finished.cycles;
            computed.fetch_add(1, std::memory_order_relaxed);
            if (rows.size() >= (1 << 15)) {
                spill.Write(rows);
                rows.clear();
                CheckStop();
            }
        },
        field || measurer
            ? [&](const Ocean& ocean, const MersenneRandom& random) {
                  if (field) {
                      field->Cycle(ocean, random);
                  }
                  if (const auto m = measurer ? measurer->Settled(ocean, random) : std::nullopt) {
                      MeasuresTable::AppendRow(measureRows, runColumns, m->chronon, m->measures,
                                               measurer->Selection());
                      if (measureRows.size() >= (1 << 15)) {
                          measures->Write(measureRows);
                          measureRows.clear();
                      }
                  }
              }
            : std::function<void(const Ocean&, const MersenneRandom&)>());
    spill.Write(rows);
    if (field) {
        field->Finish();
    }
    if (measurer) {
        measures->Write(measureRows);
        measures->Finish(MeasuresSpillPath(folder, run.number));
    }
    spill.Finish(folder.SpillPath(run.number));
    return finished;
}

// The chronon of a table row: the third value from its end.
std::int64_t RowChronon(std::string_view row) {
    const std::size_t sharks = row.rfind(',');
    const std::size_t fish = row.rfind(',', sharks - 1);
    const std::size_t chronon = row.rfind(',', fish - 1);
    const std::size_t start = chronon == std::string_view::npos ? 0 : chronon + 1;
    std::int64_t value = 0;
    std::from_chars(row.data() + start, row.data() + fish, value);
    return value;
}

// Appends the rows of the spill file at `path` that --every keeps to `out`: chronon 1,
// every K-th after it and the run's last.
void CopyKeptRows(const std::string& path, Output& out, std::int64_t every) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw WriteFailure("-o: cannot read " + FileProblem(path, errno));
    }
    std::string row;
    std::string last;  // the latest row not kept: written if it is the run's last
    while (std::getline(in, row)) {
        if (KeptChronon(RowChronon(row), every)) {
            out.Stream() << row << '\n';
            last.clear();
        } else {
            last = row;
        }
    }
    if (!last.empty()) {
        out.Stream() << last << '\n';
    }
    if (in.bad()) {
        throw WriteFailure("-o: cannot read " + FileProblem(path, EIO));
    }
    out.Check();
}

// Streams the cycles of the spill file at `path` into the plot and the statistics (a run
// is never held whole, whatever its length); returns the run's summary.
RunSummary FeedCycles(const std::string& path, const PlannedRun& run, CycleReaders& readers) {
    readers.BeginRun(run);
    RunSummary summary;
    const int error = SweepCsv::ReadRows(path, -1, [&](std::int64_t, const CycleCounts& c) {
        summary.Add(c);
        readers.Cycle(c);
    });
    if (error != 0) {
        throw WriteFailure("-o: cannot read " + FileProblem(path, error));
    }
    readers.EndRun();
    return summary;
}

// Appends the file at `path` to `out`.
void CopyInto(const std::string& path, Output& out) {
    if (const int error = ReadBlocks(path, -1, [&out](std::string_view block) {
            out.Stream().write(block.data(), static_cast<std::streamsize>(block.size()));
        })) {
        throw WriteFailure("-o: cannot read " + FileProblem(path, error));
    }
    out.Check();
}

}  // namespace

// The measures a --measures table takes (none without one; all when --measure is not given).
MeasureSelection MeasuresOf(const BatchRequest& request) {
    if (request.measuresPath.empty()) {
        return {};
    }
    std::string problem;
    return request.measureList.empty() ? MeasureSelection{true, true, true}
                                       : ParseMeasureList(request.measureList, problem).value();
}

std::string MeasuresSpillPath(const SweepFolder& folder, std::int64_t run) {
    return folder.SpillPath(run) + ".measures";
}

void CopyMeasures(const SweepPlan& plan, const SweepFolder& folder, Output& out,
                  const std::function<void(const std::vector<double>&)>& onRow) {
    std::vector<double> values;
    std::string partial;  // a row split between two blocks
    for (std::int64_t k = 0; k < plan.ShardRunCount(); ++k) {
        const std::string path = MeasuresSpillPath(folder, plan.ShardRun(k));
        if (const int error = ReadBlocks(path, -1, [&](std::string_view block) {
                out.Stream().write(block.data(), static_cast<std::streamsize>(block.size()));
                if (!onRow) {
                    return;
                }
                partial.append(block);
                std::size_t start = 0;
                for (std::size_t end; (end = partial.find('\n', start)) != std::string::npos;
                     start = end + 1) {
                    MeasuresTable::RowValues(std::string_view(partial).substr(start, end - start),
                                             values);
                    onRow(values);
                }
                partial.erase(0, start);
            })) {
            throw WriteFailure("--measures: cannot read " + FileProblem(path, error));
        }
        out.Check();
        out.EndFrame();
    }
}

void RunWork(const SweepPlan& plan, const SweepFolder& folder, const Checkpoint& start,
             const WorkOutputs& outputs, unsigned threads, ProgressLine& progressLine) {
    const bool longTable = outputs.longTable;
    // The kept runs run again first (jobs 0 .. replays - 1), then the shard's runs from
    // `start.runs` on.
    const std::int64_t replays = outputs.replaysKept ? start.runs : 0;
    std::atomic<std::int64_t> computed{0};
    Progress progress{start.runs - replays, plan.ShardRunCount(), 0, 0};
    Checkpoint done = start;
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastCheckpoint = Clock::now();

    auto checkpoint = [&] {
        done.runs = std::max(progress.runsDone, start.runs);  // replays deliver nothing
        done.tableBytes = outputs.table->Flush();
        done.summaryBytes = outputs.summary != nullptr ? outputs.summary->Flush() : 0;
        if (outputs.fields != nullptr) {
            try {
                outputs.fields->Flush();
            } catch (const SnapshotError& error) {
                throw WriteFailure(std::string("--snapshots: ") + error.what());
            }
        }
        if (const int error = folder.WriteCheckpoint(done)) {
            throw WriteFailure("-o: cannot write " + FileProblem(folder.File("done"), error));
        }
        lastCheckpoint = Clock::now();
    };
    auto work = [&](std::int64_t job) {
        if (job < replays) {
            // Three columns suffice: the rows go no further than the plot and the statistics.
            FinishedRun again =
                RunIntoSpill(plan.Run(plan.ShardRun(job)), folder, false, {}, nullptr, computed);
            again.replay = true;
            return again;
        }
        const PlannedRun run = plan.Run(plan.ShardRun(start.runs + job - replays));
        if (folder.IsKept() && ::access(folder.SpillPath(run.number).c_str(), F_OK) == 0) {
            FinishedRun kept;  // finished by an earlier process, not yet delivered
            kept.run = run;
            return kept;
        }
        return RunIntoSpill(run, folder, longTable, outputs.fieldRecording, &outputs, computed);
    };
    CycleReaders readers(outputs);
    // True from the first row of a run appended to the table until the run is counted:
    // a checkpoint taken in between would count the run's rows but not the run.
    bool delivering = false;
    auto deliver = [&](FinishedRun&& finished) {
        const std::string spill = folder.SpillPath(finished.run.number);
        if (finished.replay) {
            FeedCycles(spill, finished.run, readers);
            ::unlink(spill.c_str());
            ++progress.runsDone;
            progress.cyclesOfRunsDone += finished.cycles;
            progress.cyclesComputed = computed.load(std::memory_order_relaxed);
            progressLine.Update(progress);
            CheckStop();
            return;
        }
        delivering = true;
        if (outputs.every > 1) {
            CopyKeptRows(spill, *outputs.table, outputs.every);
        } else {
            CopyInto(spill, *outputs.table);
        }
        outputs.table->EndFrame();  // each run a frame: the same bytes however the work went
        if (outputs.fields != nullptr) {
            const std::string fieldSpill = FieldSpillPath(folder, finished.run.number);
            try {
                outputs.fields->Deliver(
                    {finished.run.number, finished.run.seed, finished.run.settings}, fieldSpill);
            } catch (const SnapshotError& error) {
                throw WriteFailure(std::string(outputs.fieldRecording.snapshotEvery > 0
                                                   ? "--snapshots: "
                                                   : "--movie: ") +
                                   error.what());
            } catch (const MovieError& error) {
                throw WriteFailure(std::string("--movie: ") + error.what());
            }
            ::unlink(fieldSpill.c_str());
        }
        if (!finished.summary || readers.Any()) {
            finished.summary = FeedCycles(spill, finished.run, readers);
        }
        if (outputs.summary != nullptr) {
            outputs.summary->Stream() << SweepCsv::SummaryRow(finished.run, *finished.summary);
            outputs.summary->Check();
        }
        ::unlink(spill.c_str());
        ++progress.runsDone;
        delivering = false;
        progress.cyclesOfRunsDone += finished.cycles;
        progress.cyclesComputed = computed.load(std::memory_order_relaxed);
        progressLine.Update(progress);
        if (folder.IsKept() && Clock::now() - lastCheckpoint >= std::chrono::seconds(1)) {
            checkpoint();
        }
        CheckStop();
    };
    auto idle = [&] {
        progress.cyclesComputed = computed.load(std::memory_order_relaxed);
        progressLine.Update(progress);
        CheckStop();
    };

    try {
        RunScheduler(threads, replays + plan.ShardRunCount() - start.runs).Run(work, deliver, idle);
    } catch (...) {
        // What was delivered stays counted. A run stopped half delivered leaves the last
        // checkpoint written as it is: one taken now would keep the run's rows in the table
        // without counting the run, and --resume would deliver it a second time. Its spill
        // file is still there for --resume (those of the runs delivered since that
        // checkpoint are not: they run again).
        if (folder.IsKept() && !delivering) {
            try {
                checkpoint();
            } catch (const WriteFailure&) {
                // The last checkpoint that was written still holds.
            }
        }
        throw;
    }
    progress.cyclesComputed = computed.load();
    progressLine.Finish(progress);
    if (folder.IsKept()) {
        checkpoint();
    }
}

int ReplayTable(const SweepPlan& plan, const Checkpoint& kept, const std::string& path,
                const WorkOutputs& outputs) {
    CycleReaders plot(outputs);
    std::int64_t next = 0;      // the shard's next run to hand over
    std::int64_t current = -1;  // the run whose rows are being read
    bool streaming = false;     // whether `current` is the run begun in the plot
    // Ends the run being streamed, then hands over the kept runs before run number
    // `number` (all of them for -1) as runs without cycles: they have no rows.
    auto handOverBefore = [&](std::int64_t number) {
        if (streaming) {
            plot.EndRun();
            ++next;
            streaming = false;
        }
        for (; next < kept.runs; ++next) {
            const std::int64_t shardRun = plan.ShardRun(next);
            if (number >= 0 && shardRun >= number) {
                break;
            }
            plot.BeginRun(plan.Run(shardRun));
            plot.EndRun();
        }
    };
    const int error =
        SweepCsv::ReadRows(path, kept.tableBytes, [&](std::int64_t number, const CycleCounts& c) {
            // The three-column table has no run number: its one run.
            number = number == 0 ? plan.ShardRun(0) : number;
            if (number != current) {
                handOverBefore(number);
                current = number;
                streaming = next < kept.runs && plan.ShardRun(next) == number;
                if (streaming) {
                    plot.BeginRun(plan.Run(number));
                }
            }
            if (streaming) {
                plot.Cycle(c);
            }
        });
    handOverBefore(-1);
    return error;
}

}  // namespace kelvane
