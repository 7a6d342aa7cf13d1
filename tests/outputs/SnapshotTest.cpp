// Field snapshots: what is written reads back, a run continued from a snapshot goes on
// exactly as the run itself did, and failures name the file and the cause.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FieldLayers.h"
#include "FieldSpill.h"
#include "ScratchFolder.h"
#include "SnapshotFile.h"

namespace kelvane {
namespace {

struct Cycle {
    std::int32_t chronon, fish, sharks;
    // The defaulted comparison lets std::equal below compare whole runs of cycles.
    friend bool operator==(const Cycle&, const Cycle&) = default;
};

// Runs an ocean for `cycles` cycles as the batch runner does (settle, show, advance),
// handing each settled state to `onSettled`.
template <typename OnSettled>
std::vector<Cycle> Cycles(Ocean& ocean, int cycles, OnSettled&& onSettled) {
    // The callback sees the state after Settle and before Advance, the same state the row records.
    // Row i holds chronon i + 1 when the ocean starts at chronon 1, as the indexing at
    // shown[chronon - 1] below relies on.
    std::vector<Cycle> shown;
    for (int i = 0; i < cycles; ++i) {
        ocean.Settle();
        shown.push_back({ocean.Chronon(), ocean.FishCount(), ocean.SharkCount()});
        onSettled(ocean);
        ocean.Advance();
    }
    return shown;
}

// All-non-default values, so a field that fails to round-trip through a snapshot shows up as a
// wrong value rather than a default.
const Rules kRules{.fishPercent = 30,
                   .sharkPercent = 10,
                   .fishBreed = 3,
                   .sharkBreed = 9,
                   .fasting = 4,
                   .variant2 = true,
                   .stopAtExtinction = false};

TEST(Snapshots, WhatIsWrittenReadsBackWithTheRunsSeedAndRules) {
    ScratchFolder folder;
    const std::string path = folder.Path("field.h5");
    std::vector<FieldLayers> written;
    std::vector<Cycle> shown;
    {
        SnapshotWriter writer(path);
        // Runs 3 and 12 get seeds 1003 and 1012. Each takes snapshots at chronons 1, 25 and 50, so
        // written holds six, with run 12's at indices 3 to 5. shown is overwritten and ends
        // holding run 12's cycles.
        for (std::int64_t number : {3, 12}) {
            const auto seed = static_cast<std::uint32_t>(1000 + number);
            MersenneRandom random(seed);
            Ocean ocean(random, kRules);
            ocean.Populate();
            writer.BeginRun({number, seed, kRules});
            shown = Cycles(ocean, 60, [&](const Ocean& settled) {
                if (settled.Chronon() == 1 || settled.Chronon() % 25 == 0) {
                    written.push_back(LayersOf(settled, random));
                    writer.Add(written.back());
                }
            });
            writer.EndRun();
        }
        writer.Close();
    }
    SnapshotReader reader(path);
    EXPECT_EQ(reader.Runs(), (std::vector<std::int64_t>{3, 12}));
    const SnapshotRun run = reader.Run(12);
    EXPECT_EQ(run.number, 12);
    EXPECT_EQ(run.seed, 1012u);
    EXPECT_EQ(run.rules.fishBreed, 3);
    EXPECT_EQ(run.rules.fasting, 4);
    EXPECT_TRUE(run.rules.variant2);
    EXPECT_FALSE(run.rules.stopAtExtinction);
    EXPECT_EQ(reader.Chronons(12), (std::vector<std::int32_t>{1, 25, 50}));
    for (std::size_t k = 0; k < 3; ++k) {
        const FieldLayers layers = reader.Layers(12, k);
        const FieldLayers& expected = written[3 + k];
        EXPECT_EQ(layers.chronon, expected.chronon);
        EXPECT_EQ(layers.kind, expected.kind);
        EXPECT_EQ(layers.fishAge, expected.fishAge);
        EXPECT_EQ(layers.sharkAge, expected.sharkAge);
        EXPECT_EQ(layers.fasting, expected.fasting);
        EXPECT_EQ(layers.generator.recurrence, expected.generator.recurrence);
        EXPECT_EQ(layers.generator.used, expected.generator.used);
        // The cells drawn as fish and as sharks are the counts the table shows.
        const Cycle& cycle = shown[static_cast<std::size_t>(layers.chronon - 1)];
        EXPECT_EQ(layers.Count(FieldLayers::Fish), cycle.fish);
        EXPECT_EQ(layers.Count(FieldLayers::Shark), cycle.sharks);
    }
    // Run 12 has only snapshots 0 to 2, and run 4 was never written, so both reads throw.
    EXPECT_THROW(reader.Layers(12, 3), SnapshotError);
    EXPECT_THROW(reader.Run(4), SnapshotError);
}

TEST(Snapshots, ARunContinuedFromASnapshotGoesOnExactly) {
    // Default rules, kRules, and breed times of 2 for fish and sharks.
    for (const Rules& rules : {Rules{}, kRules, Rules{.fishBreed = 2, .sharkBreed = 2}}) {
        MersenneRandom random(77);
        Ocean ocean(random, rules);
        ocean.Populate();
        std::optional<FieldLayers> taken;
        // The snapshot is taken at chronon 137 after Settle and before Advance, the state a
        // continued run starts from.
        const std::vector<Cycle> whole = Cycles(ocean, 400, [&](const Ocean& settled) {
            if (settled.Chronon() == 137) {
                taken = LayersOf(settled, random);
            }
        });
        // The state after all 400 cycles, including the last Advance.
        const FieldLayers end = LayersOf(ocean, random);

        ScratchFolder folder;
        {
            SnapshotWriter writer(folder.Path("one.h5"));
            writer.BeginRun({1, 77, rules});
            writer.Add(*taken);
            writer.Close();
        }
        // RestoreOcean rebuilds both the ocean and its generator from the layers, so the run can
        // go on with the same random draws.
        const auto restored =
            RestoreOcean(SnapshotReader(folder.Path("one.h5")).Layers(1, 0), rules);
        // 400 - 136 = 264 cycles cover chronons 137 through 400, which sit at whole[136] to
        // whole[399].
        const std::vector<Cycle> continued =
            Cycles(restored->ocean, 400 - 136, [](const Ocean&) {});
        EXPECT_TRUE(std::equal(continued.begin(), continued.end(), whole.begin() + 136));
        const FieldLayers after = LayersOf(restored->ocean, restored->random);
        EXPECT_EQ(after.fishAge, end.fishAge);
        EXPECT_EQ(after.sharkAge, end.sharkAge);
        EXPECT_EQ(after.fasting, end.fasting);
        // Equal generators show the restored run used exactly as many draws as the original.
        EXPECT_TRUE(restored->random == random);
    }
}

TEST(Snapshots, AResumedFileKeepsTheCountedRunsAndDropsTheRest) {
    ScratchFolder folder;
    const std::string path = folder.Path("kept.h5");
    MersenneRandom random(9);
    Ocean ocean(random);
    ocean.Populate();
    ocean.Settle();
    const FieldLayers layers = LayersOf(ocean, random);
    // Every run writes the same single snapshot with seed 9, so only which runs are present
    // matters below.
    auto writeRuns = [&](SnapshotWriter& writer, std::initializer_list<std::int64_t> runs) {
        for (const std::int64_t run : runs) {
            writer.BeginRun({run, 9, Rules{}});
            writer.Add(layers);
            writer.EndRun();
        }
    };
    {
        SnapshotWriter first(path);
        writeRuns(first, {1, 2, 3});
        // Flushed but never closed: the writer is destroyed with runs 1 to 3 in the file.
        first.Flush();
    }  // as a process stopped after its checkpoint of two runs
    {
        // The predicate keeps runs 1 and 2 from the existing file and drops run 3, which is
        // written again with run 4. The result lists 1 to 4 with no second run 3.
        SnapshotWriter resumed(path, [](std::int64_t run) { return run <= 2; });
        writeRuns(resumed, {3, 4});
        resumed.Close();
    }
    SnapshotReader reader(path);
    EXPECT_EQ(reader.Runs(), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(reader.Layers(3, 0).kind, layers.kind);

    std::ofstream(folder.Path("damaged.h5")) << "not what HDF5 writes";
    // Resuming onto a file that is not HDF5 must throw at construction.
    EXPECT_THROW(SnapshotWriter(folder.Path("damaged.h5"), [](std::int64_t) { return true; }),
                 SnapshotError);
}

// The spill takes every settled chronon of 30 cycles and hands them back in order, Next returning
// false after the last.
TEST(Snapshots, AFieldSpillHandsOnItsLayersWholeAndNoticesACutOffFile) {
    ScratchFolder folder;
    const std::string path = folder.Path("run-1.field");
    MersenneRandom random(5);
    Ocean ocean(random, kRules);
    ocean.Populate();
    std::vector<FieldLayers> written;
    {
        FieldSpillWriter spill(path);
        Cycles(ocean, 30, [&](const Ocean& settled) {
            written.push_back(LayersOf(settled, random));
            spill.Add(written.back());
        });
        spill.Finish();
    }
    FieldSpillReader reader(path);
    FieldLayers layers;
    for (const FieldLayers& expected : written) {
        ASSERT_TRUE(reader.Next(layers));
        EXPECT_EQ(layers.chronon, expected.chronon);
        EXPECT_EQ(layers.kind, expected.kind);
        EXPECT_EQ(layers.fasting, expected.fasting);
        EXPECT_EQ(layers.generator.recurrence, expected.generator.recurrence);
    }
    EXPECT_FALSE(reader.Next(layers));

    // Halving the file cuts a record in the middle; reading on must throw SnapshotError rather
    // than end quietly with false.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    FieldSpillReader cut(path);
    EXPECT_THROW(
        {
            while (cut.Next(layers)) {
            }
        },
        SnapshotError);
}

TEST(Snapshots, FailuresNameTheFileAndTheCause) {
    ScratchFolder folder;
    const std::string text = folder.Path("table.csv");
    std::ofstream(text) << "chronon,fish,sharks\n1,2,3\n";
    struct Case {
        std::string path;
        bool write;
        const char* cause;
    };
    // Two write cases (a missing folder, /dev/full) and two read cases (a missing file, a CSV
    // file). Each error must quote the path and name the cause.
    const Case cases[] = {
        {folder.Path("missing/field.h5"), true, "No such file or directory"},
        {"/dev/full", true, "No space left on device"},
        {folder.Path("missing.h5"), false, "No such file or directory"},
        {text, false, "not an HDF5 file"},
    };
    for (const Case& c : cases) {
        try {
            if (c.write) {
                SnapshotWriter writer(c.path);
                MersenneRandom random(1);
                Ocean ocean(random);
                ocean.Populate();
                ocean.Settle();
                writer.BeginRun({1, 1, Rules{}});
                // Fifty snapshots are added before Close, so the run puts data through the writer,
                // not only the file's opening.
                for (int i = 0; i < 50; ++i) {
                    writer.Add(LayersOf(ocean, random));
                }
                writer.Close();
            } else {
                SnapshotReader reader(c.path);
            }
            // Reached only when neither the writer nor the reader threw SnapshotError.
            ADD_FAILURE() << c.path << " did not fail";
        } catch (const SnapshotError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("'" + c.path + "'"), std::string::npos) << message;
            EXPECT_NE(message.find(c.cause), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace kelvane
