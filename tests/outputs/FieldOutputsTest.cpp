// The field outputs of a sweep: runs spilled on their threads come out in run order, each
// output taking its own chronons.
#include <gtest/gtest.h>

#include "FieldOutputs.h"
#include "ScratchFolder.h"
#include "ToolOutput.h"

namespace kelvane {
namespace {

// Runs a run of `cycles` cycles into a spill file, as a worker does.
void SpillRun(const FieldRecording& recording, const std::string& path, std::uint32_t seed,
              int cycles) {
    MersenneRandom random(seed);
    Ocean ocean(random);
    ocean.Populate();
    FieldRunRecorder recorder(recording, path);
    for (int i = 0; i < cycles; ++i) {
        ocean.Settle();
        recorder.Cycle(ocean, random);
        ocean.Advance();
    }
    recorder.Finish();
}

// Runs run `run` (its seed the same number) of `cycles` cycles into the outputs.
void DeliverRun(FieldOutputs& outputs, const FieldRecording& recording, const ScratchFolder& folder,
                std::int64_t run, int cycles) {
    const std::string spill = folder.Path("run-" + std::to_string(run) + ".field");
    SpillRun(recording, spill, static_cast<std::uint32_t>(run), cycles);
    outputs.Deliver({run, static_cast<std::uint32_t>(run), Rules{}}, spill);
}

TEST(FieldOutputs, EachOutputTakesItsOwnChrononsOfEveryRunInOrder) {
    ScratchFolder folder;
    const FieldRecording recording{.snapshotEvery = 10, .movieEvery = 4};
    const std::string snapshots = folder.Path("field.h5");
    const std::string movie = folder.Path("run.gif");
    FieldOutputs outputs(recording, snapshots, movie);
    for (const std::int64_t run : {1, 2}) {
        DeliverRun(outputs, recording, folder, run, 25);
    }
    outputs.Finish();
    SnapshotReader reader(snapshots);
    EXPECT_EQ(reader.Runs(), (std::vector<std::int64_t>{1, 2}));
    // Every 10th from 1, and the run's last chronon.
    EXPECT_EQ(reader.Chronons(2), (std::vector<std::int32_t>{1, 11, 21, 25}));
    // Chronons 1, 5, ..., 25 of both runs, one after the other: the last one once.
    EXPECT_EQ(ToolOutput("identify -format '%s\\n' '" + movie + "' | wc -l"), "14\n");
}

// A run that ends between two steps still shows its end: 15 chronons every 4th give
// 1, 5, 9, 13 and 15, in the snapshots and in the movie.
TEST(FieldOutputs, BothTakeTheRunsLastChronon) {
    ScratchFolder folder;
    const FieldRecording recording{.snapshotEvery = 4, .movieEvery = 4, .chronons = 15};
    const std::string snapshots = folder.Path("field.h5");
    const std::string movie = folder.Path("run.gif");
    FieldOutputs outputs(recording, snapshots, movie);
    DeliverRun(outputs, recording, folder, 1, 15);
    outputs.Finish();
    EXPECT_EQ(SnapshotReader(snapshots).Chronons(1), (std::vector<std::int32_t>{1, 5, 9, 13, 15}));
    EXPECT_EQ(ToolOutput("identify -format '%s\\n' '" + movie + "' | wc -l"), "5\n");
}

}  // namespace
}  // namespace kelvane
