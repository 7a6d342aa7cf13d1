#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FieldLayers.h"
#include "FieldSpill.h"
#include "Movie.h"
#include "SnapshotFile.h"

namespace kelvane {

// Which chronons of a run the field outputs take: snapshots at chronon 1 and every
// snapshotEvery-th after it, movie frames likewise every movieEvery-th (0: that output is
// not asked for), and both the run's last chronon, wherever it falls, so that they show how
// the run ended.
struct FieldRecording {
    std::int64_t snapshotEvery = 0;
    std::int64_t movieEvery = 0;
    // The runs' last possible chronon (0: not known). A run ends there or when the fish die
    // out or fill the field; only at those chronons are layers kept in case they are the
    // last, which spares copying the field at every chronon.
    std::int64_t chronons = 0;

    bool Any() const { return snapshotEvery > 0 || movieEvery > 0; }
    static bool Due(std::int64_t chronon, std::int64_t every) {
        return every > 0 && (chronon - 1) % every == 0;
    }
    bool Records(std::int64_t chronon) const {
        return Due(chronon, snapshotEvery) || Due(chronon, movieEvery);
    }
};

// The field of one run as it is computed, on the run's worker thread: the layers of the
// chronons the outputs take go to the run's spill file, the run's last chronon always (its
// last record).
class FieldRunRecorder {
public:
    FieldRunRecorder(const FieldRecording& recording, const std::string& spillPath);
    // After each Settle. Throws SnapshotError when the spill file cannot be written.
    void Cycle(const Ocean& ocean, const MersenneRandom& random);
    // After the run's last Cycle.
    void Finish();

private:
    FieldRecording recording_;
    FieldSpillWriter spill_;
    // The latest chronon's layers when its step did not take them: the run's last one, if no
    // other follows.
    std::optional<FieldLayers> unrecorded_;
};

// The snapshot file and the movie, written on one thread in run order from the runs' spill
// files: each holds one run's group or frames at a time, whatever the runs' length. Both go
// straight to the paths given (the caller stages them).
class FieldOutputs {
public:
    // With `keptRuns`, an existing snapshot file is gone on with, keeping the groups of the
    // runs it accepts (see SnapshotWriter).
    FieldOutputs(const FieldRecording& recording, const std::optional<std::string>& snapshotPath,
                 const std::optional<std::string>& moviePath,
                 const std::function<bool(std::int64_t run)>& keptRuns = nullptr);
    ~FieldOutputs();
    FieldOutputs(const FieldOutputs&) = delete;
    FieldOutputs& operator=(const FieldOutputs&) = delete;

    // Hands a finished run's spill file to the outputs. Throws SnapshotError or MovieError.
    void Deliver(const SnapshotRun& run, const std::string& spillPath);
    // Writes out what the snapshot file holds so far (a checkpoint). Throws SnapshotError.
    void Flush();
    // Completes both files. Throws SnapshotError or MovieError.
    void Finish();

    // The movie's frames per second and a cell's edge in pixels.
    static constexpr int kFramesPerSecond = 10;
    static constexpr int kCellPixels = 4;

private:
    FieldRecording recording_;
    std::unique_ptr<SnapshotWriter> snapshots_;
    std::optional<std::string> moviePath_;
    std::unique_ptr<FieldPicture> picture_;
    std::unique_ptr<Movie> movie_;
};

}  // namespace kelvane
