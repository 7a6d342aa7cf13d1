#include "FieldOutputs.h"

namespace kelvane {

FieldRunRecorder::FieldRunRecorder(const FieldRecording& recording, const std::string& spillPath)
    : recording_(recording), spill_(spillPath) {}

void FieldRunRecorder::Cycle(const Ocean& ocean, const MersenneRandom& random) {
    if (recording_.Records(ocean.Chronon())) {
        spill_.Add(LayersOf(ocean, random));
    }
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
    FieldLayers layers;
    while (spill.Next(layers)) {
        if (snapshots_ && FieldRecording::Due(layers.chronon, recording_.snapshotEvery)) {
            snapshots_->Add(layers);
        }
        if (moviePath_ && FieldRecording::Due(layers.chronon, recording_.movieEvery)) {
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
