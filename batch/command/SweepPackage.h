#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BatchOptions.h"
#include "DataPackage.h"
#include "FieldOutputs.h"
#include "RunStream.h"
#include "SweepFolder.h"
#include "SweepPlan.h"

namespace kelvane {

// The data package of a command's outputs (DataPackage): written beside the table whenever
// the table is a file, by a sweep (a single run too), a resumed sweep and a join.

// The chronons at which `request` records the field (nothing: neither --snapshots nor
// --movie), as the outputs take them and the package records them.
FieldRecording RecordingFor(const BatchRequest& request);

// The descriptor's path beside the table of `request`; nothing when the table is standard
// output or a device, which has no folder to sit in.
std::optional<std::string> PackagePathFor(const BatchRequest& request);

// The outputs of `request` (RequestedOutputs) and its descriptor: the list the outputs are
// checked, listed and cleaned up by.
std::vector<NamedOutput> OutputsWithPackage(const BatchRequest& request);

// When the sweep kept in `folder` first started: recorded there by the first start (now,
// for a folder of its own).
std::string SweepStarted(const SweepFolder& folder);

// The options as a --config file that re-makes these files when run in the descriptor's
// folder: the plan's options (SweepConfigText), the table's layout, and the outputs named
// relative to that folder.
std::string PackageConfigText(const BatchRequest& request, const SweepPlan& plan,
                              const std::string& packagePath);

// The descriptor's text: every output of `request` as a resource (and each of --plot-dir's
// charts at `chartPaths`), and the provenance of a sweep that started at `started` and ends
// now.
std::string PackageText(const BatchRequest& request, const SweepPlan& plan,
                        const std::string& packagePath, const std::string& started,
                        const std::vector<std::string>& chartPaths = {});

// What the data package beside a table records for it: the package, the plan its options
// make with its base seed, and the --every K the table was written with.
struct RecordedSweep {
    std::string packagePath;
    Provenance provenance;
    SweepPlan plan;
    std::int64_t every = 1;
    std::int64_t measureEvery = 0;  // the --measure-every of its measures; 0: none recorded
};

// The sweep recorded beside the table at `tablePath`: nothing when no data package is
// there or the one there lists another table. Throws a Refusal naming the package when it
// cannot be read or records options kelvane-batch does not take.
std::optional<RecordedSweep> RecordedSweepOf(const std::string& tablePath);

// The runs of a table checked against the plan recorded for it on their way to `next`: the
// k-th run must be the k-th of the plan's shard, with its number, seed and parameters; a
// run of a three-column table takes them from the plan. Throws a Refusal naming the table
// and the package at the first run that differs, and from Finish when runs are missing.
class RecordedRuns : public RunStream {
public:
    RecordedRuns(const RecordedSweep& recorded, std::string tablePath, RunStream& next)
        : recorded_(recorded), tablePath_(std::move(tablePath)), next_(next) {}
    void BeginRun(const PlotRun& run) override;
    void Cycle(const CycleCounts& counts) override { next_.Cycle(counts); }
    void EndRun(const std::optional<RunOutcome>& known) override { next_.EndRun(known); }
    void Finish() const;

private:
    [[noreturn]] void Refuse(const std::string& problem) const;

    const RecordedSweep& recorded_;
    std::string tablePath_;
    RunStream& next_;
    std::int64_t runs_ = 0;
};

}  // namespace kelvane
