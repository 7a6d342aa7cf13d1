#include "SweepWork.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <vector>

#include "BatchRun.h"
#include "FileBuffer.h"
#include "Interruption.h"
#include "RunScheduler.h"
#include "SweepCsv.h"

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

void CheckStop() {
    if (const int signal = StopRequested()) {
        throw Interrupted(signal);
    }
}

// Runs one run into its spill file.
FinishedRun RunIntoSpill(const PlannedRun& run, const SweepFolder& folder, bool longTable,
                         std::atomic<std::int64_t>& computed) {
    FinishedRun finished;
    finished.run = run;
    finished.summary.emplace();
    SpillFile spill(folder.RunningPath(run.number));
    const std::string columns = longTable ? SweepCsv::RunColumns(run) : std::string();
    std::string rows;
    RunOcean(run.settings, run.seed, [&](const CycleCounts& c) {
        SweepCsv::AppendCycle(rows, columns, c);
        finished.summary->Add(c);
        ++finished.cycles;
        computed.fetch_add(1, std::memory_order_relaxed);
        if (rows.size() >= (1 << 15)) {
            spill.Write(rows);
            rows.clear();
            CheckStop();
        }
    });
    spill.Write(rows);
    spill.Finish(folder.SpillPath(run.number));
    return finished;
}

// Appends the file at `path` to `out`.
void CopyInto(const std::string& path, Output& out) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        throw WriteFailure("-o: cannot read " + FileProblem(path, errno));
    }
    std::vector<char> buffer(1 << 16);
    while (true) {
        const ssize_t got = ::read(file, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            ::close(file);
            throw WriteFailure("-o: cannot read " + FileProblem(path, error));
        }
        if (got == 0) {
            break;
        }
        out.Stream().write(buffer.data(), got);
    }
    ::close(file);
    out.Check();
}

}  // namespace

void RunWork(const SweepPlan& plan, const SweepFolder& folder, const Checkpoint& start,
             const WorkOutputs& outputs, unsigned threads, ProgressLine& progressLine) {
    const bool longTable = outputs.longTable;
    std::atomic<std::int64_t> computed{0};
    Progress progress{start.runs, plan.ShardRunCount(), 0, 0};
    Checkpoint done = start;
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastCheckpoint = Clock::now();

    auto checkpoint = [&] {
        done.runs = progress.runsDone;
        done.tableBytes = outputs.table->Flush();
        done.summaryBytes = outputs.summary != nullptr ? outputs.summary->Flush() : 0;
        if (const int error = folder.WriteCheckpoint(done)) {
            throw WriteFailure("-o: cannot write " + FileProblem(folder.File("done"), error));
        }
        lastCheckpoint = Clock::now();
    };
    auto work = [&](std::int64_t job) {
        const PlannedRun run = plan.Run(plan.ShardRun(start.runs + job));
        if (folder.IsKept() && ::access(folder.SpillPath(run.number).c_str(), F_OK) == 0) {
            FinishedRun kept;  // finished by an earlier process, not yet delivered
            kept.run = run;
            return kept;
        }
        return RunIntoSpill(run, folder, longTable, computed);
    };
    // True from the first row of a run appended to the table until the run is counted:
    // a checkpoint taken in between would count the run's rows but not the run.
    bool delivering = false;
    auto deliver = [&](FinishedRun&& finished) {
        const std::string spill = folder.SpillPath(finished.run.number);
        delivering = true;
        CopyInto(spill, *outputs.table);
        if (!finished.summary || outputs.plot != nullptr) {
            // The cycles go straight from the spill file into the plot: a run is never
            // held whole, whatever its length.
            if (outputs.plot != nullptr) {
                outputs.plot->BeginRun(finished.run);
            }
            RunSummary summary;
            const int error =
                SweepCsv::ReadRows(spill, -1, [&](std::int64_t, const CycleCounts& c) {
                    summary.Add(c);
                    if (outputs.plot != nullptr) {
                        outputs.plot->Cycle(c);
                    }
                });
            if (error != 0) {
                throw WriteFailure("-o: cannot read " + FileProblem(spill, error));
            }
            finished.summary = summary;
            if (outputs.plot != nullptr) {
                outputs.plot->EndRun();
            }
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
        RunScheduler(threads, plan.ShardRunCount() - start.runs).Run(work, deliver, idle);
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
                RunPlot& plot) {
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
