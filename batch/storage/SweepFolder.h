#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvane {

// What the table and the summary held at the last checkpoint: the first `runs` runs of
// the shard, in `tableBytes` and `summaryBytes` bytes.
struct Checkpoint {
    std::int64_t runs = 0;
    std::int64_t tableBytes = 0;
    std::int64_t summaryBytes = 0;
    // When the replicates stop early: which of the runs so far were taken and what the
    // stop knows of the combination under way, in the lines the sweep's work writes
    // (empty otherwise).
    std::string replicates;
};

// The folder where a sweep keeps what it has done. Beside a table file it is
// `<table>.partial/` and survives an interruption or a failure, so that `--resume`
// goes on from it:
//
//   plan              the options that decide the files' content, one "name value" a line
//   started           when the sweep first started (UTC), for its data package
//   done              the last checkpoint: "runs tableBytes summaryBytes", then the state of
//                     replicates that stop early, when they do
//   table, summary    the files so far (after the last checkpoint possibly more)
//   run-N.csv         the rows of run N, finished and not yet in the table
//   run-N.csv.part    the rows of run N while it runs (worthless once the process is gone)
//
// Only the process that holds the folder's lock (flock) writes in it; the lock goes with
// the process, also with kill -9. A sweep whose table is not a file (standard output, a
// device) spills into a private folder under $TMPDIR instead, removed when it ends.
class SweepFolder {
public:
    // The kept folder of the table at `tablePath` (its real path when it exists).
    static std::string KeptPathFor(const std::string& tablePath);

    SweepFolder() = default;
    ~SweepFolder();
    SweepFolder(const SweepFolder&) = delete;
    SweepFolder& operator=(const SweepFolder&) = delete;

    // Creates a private folder under $TMPDIR; the errno on failure, 0 on success.
    int CreateTemporary();
    // Creates the kept folder at `path`, or opens the one there, and takes its lock. The
    // errno on failure (EWOULDBLOCK: another process holds it).
    int OpenKept(const std::string& path);

    bool IsKept() const { return kept_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::string SpillPath(std::int64_t run) const;
    std::string RunningPath(std::int64_t run) const { return SpillPath(run) + ".part"; }

    // The plan kept in the folder at `path` as written when the sweep started, nothing
    // when it was never written.
    static std::optional<std::string> ReadPlan(const std::string& path);
    // The last checkpoint kept in the folder at `path`; none (0 runs) when there is none.
    static Checkpoint ReadCheckpoint(const std::string& path);
    // Replaces a file of the folder at once (written beside, then renamed): a process
    // killed at any moment leaves the old or the new content. The errno, 0 on success.
    int Replace(const std::string& name, const std::string& content) const;
    // Whether the kept table (and the summary, when it is kept here: not for a device) hold
    // at least what the checkpoint counts.
    bool Holds(const Checkpoint& checkpoint, bool withSummary) const;
    int WriteCheckpoint(const Checkpoint& checkpoint) const {
        return Replace("done", std::to_string(checkpoint.runs) + " " +
                                   std::to_string(checkpoint.tableBytes) + " " +
                                   std::to_string(checkpoint.summaryBytes) + "\n" +
                                   checkpoint.replicates);
    }
    // Removes what a stopped process left that is of no use: unfinished runs and the
    // spill files of runs the checkpoint already counts (shard runs 1..runs, given as
    // run numbers by `runNumber`).
    template <typename RunNumber>
    void RemoveWorthless(const Checkpoint& checkpoint, RunNumber runNumber) const {
        RemoveUnfinished();
        for (std::int64_t k = 0; k < checkpoint.runs; ++k) {
            RemoveFile(SpillPath(runNumber(k)));
        }
    }
    // Removes the folder and everything in it; the sweep is complete.
    void Remove();

private:
    void RemoveUnfinished() const;
    static void RemoveFile(const std::string& path);

    std::string path_;
    bool kept_ = false;
    bool removeOnExit_ = false;
    int lock_ = -1;
};

}  // namespace kelvane
