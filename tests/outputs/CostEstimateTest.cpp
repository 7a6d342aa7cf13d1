// The dry run's estimates: the rows --every keeps, and byte estimates that come close to
// what the table really takes.
#include <gtest/gtest.h>

#include "BatchRun.h"
#include "CostEstimate.h"
#include "SweepCsv.h"

namespace kelvane {
namespace {

TEST(CostEstimate, EveryKeepsTheFirstChrononEveryKthAfterItAndTheLast) {
    struct Case {
        std::int64_t cycles, every, rows;
    };
    // Traced: 1000 cycles every 10 keeps 1, 11, ..., 991 (100 rows) plus the last, 1000, giving
    // 101. With 1001 cycles the last is 1001 and is already kept, so still 101. With 1002 cycles
    // it gives 102, and 10 cycles every 3 keeps 1, 4, 7 and 10, giving 4. Zero cycles keep no row.
    const Case cases[] = {{1, 1, 1},       {1000, 1, 1000}, {1000, 10, 101},
                          {1001, 10, 101}, {1002, 10, 102}, {5, 10, 2},
                          {0, 10, 0},      {10, 3, 4},      {11, 3, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(KeptRows(c.cycles, c.every), c.rows) << c.cycles << " / " << c.every;
    }
}

TEST(CostEstimate, RoughFiguresReadLikeAPersonWouldSayThem) {
    EXPECT_EQ(RoughBytes(2.6e12), "2.6 TB");
    EXPECT_EQ(RoughBytes(310e6), "310 MB");
    EXPECT_EQ(RoughBytes(512), "512 bytes");
    EXPECT_EQ(RoughDuration(35 * 86400.0), "35 days");
    EXPECT_EQ(RoughDuration(3 * 3600.0), "3.0 hours");
    EXPECT_EQ(RoughDuration(42), "42 seconds");
}

// The long table of a small sweep that runs to its end, written for real.
std::int64_t RealTableBytes(const SweepPlan& plan, std::int64_t every) {
    std::int64_t bytes = static_cast<std::int64_t>(std::string(SweepCsv::LongHeader()).size());
    for (std::int64_t r = 1; r <= plan.RunCount(); ++r) {
        const PlannedRun run = plan.Run(r);
        const std::string columns = SweepCsv::RunColumns(run);
        std::string last;
        // Every cycle's row is built, but only chronons KeptChronon accepts are counted at once.
        RunOcean(run.settings, run.seed, [&](const CycleCounts& c) {
            std::string row;
            SweepCsv::AppendCycle(row, columns, c);
            if (KeptChronon(c.chronon, every)) {
                bytes += static_cast<std::int64_t>(row.size());
                // A row that was just kept clears the pending one, so a last chronon already kept
                // is not counted twice.
                last.clear();
            } else {
                last = row;
            }
        });
        // Adds the run's final chronon when --every skipped it; when the run's last row was kept,
        // last is empty here and adds nothing.
        bytes += static_cast<std::int64_t>(last.size());
    }
    return bytes;
}

TEST(CostEstimate, TheTablesBytesComeWithinAFewPercentOfTheRealOnes) {
    SweepRequest request;
    request.chronons = 600;
    // noStop lets every run reach all 600 chronons, so the real table's length does not hang on
    // extinctions.
    request.noStop = true;
    request.SetValues(Parameter::FishBreed, {3, 6, 9});
    request.runs = 4;
    const SweepPlan plan(request, 42);
    for (const std::int64_t every : {1, 10}) {
        const CostEstimate estimate =
            EstimateCost(plan, CostRequest{.every = every, .calibrationSeconds = 10});
        const auto real = static_cast<double>(RealTableBytes(plan, every));
        EXPECT_NEAR(static_cast<double>(estimate.tableBytes) / real, 1.0, 0.05) << every;
        EXPECT_GT(estimate.secondsPerCycle, 0);
        // Twelve is the three FishBreed values times request.runs of 4.
        EXPECT_EQ(estimate.sampleRuns, 12);
    }
    const CostEstimate gzip = EstimateCost(
        plan, CostRequest{.tableCompression = Compression::Gzip, .calibrationSeconds = 0});
    const CostEstimate plain = EstimateCost(plan, CostRequest{.calibrationSeconds = 0});
    // Gzip must bring the table under a third of the uncompressed estimate; both estimates skip
    // calibration.
    EXPECT_LT(gzip.tableBytes, plain.tableBytes / 3);
}

}  // namespace
}  // namespace kelvane
