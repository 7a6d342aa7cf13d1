#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "ProgressLine.h"
#include "RunPlot.h"
#include "StagedFile.h"
#include "SweepFolder.h"
#include "SweepPlan.h"

namespace kelvane {

// A write that failed during the work: the line names the flag, the file and the cause.
class WriteFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One output of the command: a staged file, or standard output for "-o -".
class Output {
public:
    Output(std::string flag, std::ostream& standardOutput);
    Output(std::string flag, std::unique_ptr<StagedFile> file);

    std::ostream& Stream() { return *stream_; }
    bool IsOpen() const { return !file_ || file_->IsOpen(); }
    // Throws a WriteFailure when a write has failed so far.
    void Check() const;
    // Writes what is buffered and returns the size of the file so far; throws a
    // WriteFailure when a write failed.
    std::int64_t Flush();
    // Writes everything out; throws a WriteFailure when it cannot.
    void Close();
    // Makes the closed output complete under its name; throws a WriteFailure when it cannot.
    void Commit();
    // "-o: cannot write 'x.csv': No space left on device".
    std::string Problem() const;

private:
    std::string flag_;
    std::unique_ptr<StagedFile> file_;
    std::ostream* stream_ = nullptr;
};

// Where the work writes: the table, and the summary and the plot when asked for.
struct WorkOutputs {
    Output* table = nullptr;
    Output* summary = nullptr;
    RunPlot* plot = nullptr;
};

// Writes the table: the long one for a sweep or --long, else the three columns of a run.
bool WritesLongTable(const SweepPlan& plan);

// Runs the shard's runs from the `start.runs`-th on, `threads` at a time. Each run writes
// its rows to its spill file in `folder` as it goes (a kept run of an earlier process is
// taken as it is); the runs are delivered in run order: their rows appended to the table,
// their summary rows to the summary, their cycles read back for the plot. A kept folder
// gets a checkpoint about every second and when the work stops for any reason. Throws a
// WriteFailure or Interrupted when the work cannot go on.
void RunWork(const SweepPlan& plan, const SweepFolder& folder, const Checkpoint& start,
             const WorkOutputs& outputs, unsigned threads, ProgressLine& progressLine);

// Hands the runs a kept table holds (the checkpoint's runs, in its first bytes) to the
// plot, for a resumed sweep. Returns the errno of a failed read, 0 on success.
int ReplayTable(const SweepPlan& plan, const Checkpoint& kept, const std::string& path,
                RunPlot& plot);

}  // namespace kelvane
