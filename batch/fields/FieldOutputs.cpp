/*
 * Moves a run's fields to the snapshot file and the movie in two stages. On the run's worker
 * thread, FieldRunRecorder spills the layers of due chronons and holds the latest undue one, which
 * Finish appends as the run's last. Later, on one thread and in run order, FieldOutputs::Deliver
 * reads each spill back into snapshots and frames, and Finish closes both files after the last
 * run.
 */
#include "FieldOutputs.h"

namespace kelvane {

FieldRunRecorder::FieldRunRecorder(const FieldRecording& recording, const std::string& spillPath)
    : recording_(recording), spill_(spillPath) {}

void FieldRunRecorder::Cycle(const Ocean& ocean, const MersenneRandom& random) {
    if (recording_.Records(ocean.Chronon())) {
        spill_.Add(LayersOf(ocean, random));
        // A recorded chronon drops any held layers: if it turns out to be the last, the spill
        // already ends with it.
        unrecorded_.reset();
    } else if (recording_.chronons <= 0 || ocean.Chronon() >= recording_.chronons ||
               ocean.FishCount() == 0 || ocean.SharkCount() == 0) {
        unrecorded_ = LayersOf(ocean, random);  // a full field has no sharks either
    } else {
        // Mid-run with both species present another chronon follows, so stale layers are dropped
        // rather than copied.
        unrecorded_.reset();
    }
}

void FieldRunRecorder::Finish() {
    if (unrecorded_) {
        spill_.Add(*unrecorded_);
    }
    spill_.Finish();
}

FieldOutputs::FieldOutputs(const FieldRecording& recording,
                           const std::optional<std::string>& snapshotPath,
                           const std::optional<std::string>& moviePath,
                           const std::function<bool(std::int64_t run)>& keptRuns)
    : recording_(recording), moviePath_(moviePath) {
    if (snapshotPath) {
        snapshots_ = keptRuns ? std::make_unique<SnapshotWriter>(*snapshotPath, keptRuns)
                              : std::make_unique<SnapshotWriter>(*snapshotPath);
    }
}

void FieldOutputs::Flush() {
    if (snapshots_) {
        snapshots_->Flush();
    }
}

FieldOutputs::~FieldOutputs() = default;

void FieldOutputs::Deliver(const SnapshotRun& run, const std::string& spillPath) {
    FieldSpillReader spill(spillPath);
    if (snapshots_) {
        snapshots_->BeginRun(run);
    }
    // The spill's last record is the run's last chronon (FieldRunRecorder): both take it.
    FieldLayers layers;
    FieldLayers next;
    // Reads one record ahead, so `more` is false exactly while the last record is handled and both
    // outputs take it whatever their spacing.
    for (bool more = spill.Next(layers); more; std::swap(layers, next)) {
        more = spill.Next(next);
        if (snapshots_ &&
            (!more || FieldRecording::Due(layers.chronon, recording_.snapshotEvery))) {
            snapshots_->Add(layers);
        }
        if (moviePath_ && (!more || FieldRecording::Due(layers.chronon, recording_.movieEvery))) {
            // The movie opens at its first frame because its size comes from the edge in the
            // layers; a name with no known format falls back to GIF.
            if (!movie_) {
                std::string refusal;
                picture_ = std::make_unique<FieldPicture>(layers.edge, kCellPixels);
                movie_ =
                    OpenMovie(MovieFormatForName(*moviePath_, refusal).value_or(MovieFormat::Gif),
                              *moviePath_, picture_->Width(), picture_->Height(), kFramesPerSecond);
            }
            movie_->AddFrame(picture_->Draw(
                layers.kind, MovieCaption(layers.chronon, layers.Count(FieldLayers::Fish),
                                          layers.Count(FieldLayers::Shark))));
        }
    }
    if (snapshots_) {
        snapshots_->EndRun();
    }
}

void FieldOutputs::Finish() {
    if (snapshots_) {
        snapshots_->Close();
    }
    if (movie_) {
        movie_->Finish();
    }
}

}  // namespace kelvane
