#include "SweepWork.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "BatchRun.h"
#include "CostEstimate.h"
#include "FileBuffer.h"
#include "Interruption.h"
#include "MeasuresTable.h"
#include "PlotCommand.h"
#include "ReplicateStop.h"
#include "RunScheduler.h"
#include "StatsTable.h"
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

// Which runs the work takes when the replicates stop early (SweepPlan::StopsEarly), else
// every one. A combination's first batch is always run; a run of a later batch waits on its
// worker until the batch before it is delivered and the stop has looked at it, and is
// skipped when the combination stopped. The stop sees a combination's runs in run order on
// the calling thread alone, so the runs taken depend on nothing but the plan and the runs'
// outcomes: the same for any number of threads, and, with the state a checkpoint keeps
// (State, Restore), across --resume.
class ReplicateGate {
public:
    explicit ReplicateGate(const SweepPlan& plan) : plan_(plan) {
        if (plan.StopsEarly()) {
            stop_.emplace(
                explore::ReplicateStop{plan.Request().runsUntil, kUntilBatch, plan.Request().runs},
                plan.Request().untilOutcome);
        }
    }

    bool Active() const { return stop_.has_value(); }

    // On a worker: whether `run` is run; waits for the stop's word on the batch before it.
    bool Takes(const PlannedRun& run) {
        if (!Active()) {
            return true;
        }
        const std::int64_t batchStart = run.replicate - run.replicate % kUntilBatch;
        std::unique_lock lock(mutex_);
        while (!abandoned_) {
            if (run.combination == combination_) {
                if (stop_->Stopped()) {
                    return false;
                }
                if (Taken() >= batchStart) {
                    return true;
                }
            } else if (batchStart == 0) {
                return true;
            }
            delivered_.wait_for(lock, std::chrono::milliseconds(200));
            lock.unlock();
            CheckStop();
            lock.lock();
        }
        return false;  // the work stops: nothing more is delivered
    }

    // On the calling thread, in run order: `run` delivered, with its ending when it was taken.
    void Delivered(const PlannedRun& run, const std::optional<stats::RunEnding>& ending) {
        if (!Active()) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            if (run.combination != combination_) {
                combination_ = run.combination;
                stop_->Begin(plan_.Replicates(combination_));
                taken_.emplace_back(combination_, 0);
            }
            if (ending) {
                stop_->Add(*ending);
                taken_.back().second = Taken();
            }
        }
        delivered_.notify_all();
    }

    // Wakes the workers that wait: the work stops.
    void Abandon() {
        {
            std::lock_guard lock(mutex_);
            abandoned_ = true;
        }
        delivered_.notify_all();
    }

    // Whether a run delivered before (by this process or one whose state was restored) was
    // taken.
    bool WasTaken(const PlannedRun& run) const {
        if (!Active()) {
            return true;
        }
        std::lock_guard lock(mutex_);
        const auto found = std::lower_bound(taken_.begin(), taken_.end(), run.combination,
                                            [](const std::pair<std::int64_t, std::int64_t>& t,
                                               std::int64_t c) { return t.first < c; });
        return found != taken_.end() && found->first == run.combination &&
               run.replicate < found->second;
    }

    // The lines a checkpoint keeps: "taken C T" for every combination delivered so far, in
    // order, then "ending ..." for each run of the last one (its event, the event's chronon,
    // the last chronon and the settled means, "-" for none).
    std::string State() const {
        if (!Active()) {
            return {};
        }
        std::lock_guard lock(mutex_);
        std::string text;
        for (const auto& [combination, taken] : taken_) {
            text += "taken " + std::to_string(combination) + ' ' + std::to_string(taken) + '\n';
        }
        auto mean = [](const std::optional<double>& value) {
            return value ? stats::NumberText(*value) : std::string("-");
        };
        for (const stats::RunEnding& e : stop_->Endings()) {
            text += "ending " + std::to_string(static_cast<int>(e.event)) + ' ' +
                    std::to_string(e.eventChronon) + ' ' + std::to_string(e.lastChronon) + ' ' +
                    mean(e.fishMean) + ' ' + mean(e.sharksMean) + '\n';
        }
        return text;
    }

    // Takes the state of a checkpoint (State); false when it does not read as one.
    bool Restore(const std::string& state) {
        if (!Active()) {
            return true;
        }
        std::istringstream in(state);
        std::string word;
        std::vector<stats::RunEnding> endings;
        while (in >> word) {
            if (word == "taken") {
                std::int64_t combination = 0;
                std::int64_t taken = 0;
                if (!(in >> combination >> taken)) {
                    return false;
                }
                taken_.emplace_back(combination, taken);
            } else if (word == "ending") {
                int event = 0;
                std::string fish;
                std::string sharks;
                stats::RunEnding e;
                if (!(in >> event >> e.eventChronon >> e.lastChronon >> fish >> sharks) ||
                    event < 0 || event >= static_cast<int>(stats::kRunEventCount)) {
                    return false;
                }
                e.event = static_cast<stats::RunEvent>(event);
                e.fishMean = MeanOf(fish);
                e.sharksMean = MeanOf(sharks);
                endings.push_back(e);
            } else {
                return false;
            }
        }
        if (taken_.empty()) {
            return endings.empty();
        }
        combination_ = taken_.back().first;
        stop_->Begin(plan_.Replicates(combination_));
        for (const stats::RunEnding& e : endings) {
            stop_->Add(e);
        }
        return Taken() == taken_.back().second;
    }

    // The runs taken and the combinations that took them, for the closing line.
    std::pair<std::int64_t, std::int64_t> TakenRuns() const {
        std::lock_guard lock(mutex_);
        std::int64_t runs = 0;
        for (const auto& t : taken_) {
            runs += t.second;
        }
        return {runs, static_cast<std::int64_t>(taken_.size())};
    }

private:
    std::int64_t Taken() const { return static_cast<std::int64_t>(stop_->Endings().size()); }
    static std::optional<double> MeanOf(const std::string& text) {
        double value = 0;
        if (text == "-" ||
            std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) {
            return std::nullopt;
        }
        return value;
    }

    const SweepPlan& plan_;
    std::optional<explore::CombinationStop> stop_;
    mutable std::mutex mutex_;
    std::condition_variable delivered_;
    std::int64_t combination_ = -1;  // the combination of the last run delivered
    std::vector<std::pair<std::int64_t, std::int64_t>> taken_;  // combination, runs taken
    bool abandoned_ = false;
};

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

std::int64_t RunWork(const SweepPlan& plan, const SweepFolder& folder, const Checkpoint& start,
                     const WorkOutputs& outputs, unsigned threads, ProgressLine& progressLine) {
    const bool longTable = outputs.longTable;
    ReplicateGate gate(plan);
    if (start.runs > 0 && !gate.Restore(start.replicates)) {
        throw WriteFailure("-o: cannot resume: " + folder.File("done") +
                           " does not tell which runs were taken");
    }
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
        done.replicates = gate.State();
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
            const PlannedRun kept = plan.Run(plan.ShardRun(job));
            if (!gate.WasTaken(kept)) {
                FinishedRun skipped;
                skipped.run = kept;
                skipped.replay = true;
                skipped.skipped = true;
                return skipped;
            }
            // Three columns suffice: the rows go no further than the plot and the statistics.
            FinishedRun again = RunIntoSpill(kept, folder, false, {}, nullptr, computed);
            again.replay = true;
            return again;
        }
        const PlannedRun run = plan.Run(plan.ShardRun(start.runs + job - replays));
        if (!gate.Takes(run)) {
            FinishedRun skipped;
            skipped.run = run;
            skipped.skipped = true;
            return skipped;
        }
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
        if (finished.skipped) {
            if (!finished.replay) {
                gate.Delivered(finished.run, std::nullopt);
            }
            ++progress.runsDone;
            progressLine.Update(progress);
            CheckStop();
            return;
        }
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
        gate.Delivered(finished.run, StatsEnding(OutcomeOf(*finished.summary)));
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

    // A worker waiting at the gate wakes when anything fails: its run will not be delivered.
    auto gatedWork = [&](std::int64_t job) {
        try {
            return work(job);
        } catch (...) {
            gate.Abandon();
            throw;
        }
    };
    auto gatedDeliver = [&](FinishedRun&& finished) {
        try {
            deliver(std::move(finished));
        } catch (...) {
            gate.Abandon();
            throw;
        }
    };
    try {
        RunScheduler(threads, replays + plan.ShardRunCount() - start.runs)
            .Run(gatedWork, gatedDeliver, idle);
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
    return gate.Active() ? gate.TakenRuns().first : plan.ShardRunCount();
}

int ReplayTable(const SweepPlan& plan, const Checkpoint& kept, const std::string& path,
                const WorkOutputs& outputs) {
    CycleReaders plot(outputs);
    ReplicateGate gate(plan);  // the kept runs a combination skipped are no runs at all
    if (!gate.Restore(kept.replicates)) {
        return EINVAL;
    }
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
            const PlannedRun run = plan.Run(shardRun);
            if (gate.WasTaken(run)) {
                plot.BeginRun(run);
                plot.EndRun();
            }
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
