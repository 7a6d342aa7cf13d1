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

TEST(FieldOutputs, EachOutputTakesItsOwnChrononsOfEveryRunInOrder) {
    ScratchFolder folder;
    const FieldRecording recording{.snapshotEvery = 10, .movieEvery = 4};
    const std::string snapshots = folder.Path("field.h5");
    const std::string movie = folder.Path("run.gif");
    FieldOutputs outputs(recording, snapshots, movie);
    for (const std::int64_t run : {1, 2}) {
        const std::string spill = folder.Path("run-" + std::to_string(run) + ".field");
        SpillRun(recording, spill, static_cast<std::uint32_t>(run), 25);
        outputs.Deliver({run, static_cast<std::uint32_t>(run), Rules{}}, spill);
    }
    outputs.Finish();
    SnapshotReader reader(snapshots);
    EXPECT_EQ(reader.Runs(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(reader.Chronons(2), (std::vector<std::int32_t>{1, 11, 21}));
    // Chronons 1, 5, ..., 25 of both runs, one after the other.
    EXPECT_EQ(ToolOutput("identify -format '%s\\n' '" + movie + "' | wc -l"), "14\n");
}

}  // namespace
}  // namespace kelvane
