/*
 * Estimates what a plan would cost by running up to 16 of its shard's runs, each capped at 2000
 * cycles. It times them in processor seconds and builds their table and summary rows in memory.
 * Compressing those rows into a byte-counting sink gives a size per row, and the per-row sizes and
 * the time per cycle are then scaled to every run at full length. Snapshot and movie sizes come
 * from an untimed rerun that deflates three sampled fields. RoughDuration and RoughBytes format
 * the results for display.
 */
#include "CostEstimate.h"

#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "BatchRun.h"
#include "CompressingBuffer.h"
#include "FieldLayers.h"
#include "FieldPicture.h"
#include "SweepCsv.h"

namespace kelvane {

namespace {

constexpr int kMaxSamples = 16;
constexpr std::int64_t kMaxSampleCycles = 2000;

// Uses the process's processor time, not wall time, so other load on the machine affects the
// calibration less.
double ProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A sink that only counts what it is given.
class CountingSink final : public std::streambuf {
public:
    std::int64_t Bytes() const { return bytes_; }

protected:
    // Keeps no bytes and never reports a full buffer; it only adds up what the compressing buffer
    // writes to it.
    std::streamsize xsputn(const char*, std::streamsize count) override {
        bytes_ += count;
        return count;
    }
    // A single character counts as one byte; the end-of-file marker counts as none. not_eof keeps
    // the stream from treating the call as a failure.
    int_type overflow(int_type c) override {
        bytes_ += traits_type::eq_int_type(c, traits_type::eof()) ? 0 : 1;
        return traits_type::not_eof(c);
    }

private:
    std::int64_t bytes_ = 0;
};

std::int64_t CompressedSize(const std::string& text, Compression compression) {
    CountingSink sink;
    CompressingBuffer compressing(compression, sink);
    compressing.sputn(text.data(), static_cast<std::streamsize>(text.size()));
    // The count is read after EndFrame, so it includes whatever closing the frame writes.
    compressing.EndFrame();
    return sink.Bytes();
}

// Deflate of a snapshot's layers: about what its chunks take in the HDF5 file.
std::int64_t SnapshotSize(const FieldLayers& layers) {
    std::string raw;
    // The three layers are appended as bytes and the fasting layer as its raw int32 bytes, then
    // deflated at level 6.
    for (const auto* layer : {&layers.kind, &layers.fishAge, &layers.sharkAge}) {
        raw.append(layer->begin(), layer->end());
    }
    raw.append(reinterpret_cast<const char*>(layers.fasting.data()),
               layers.fasting.size() * sizeof(std::int32_t));
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 6);
    return static_cast<std::int64_t>(size) + 625 * 4 + 64;  // the generator, bookkeeping
}

// LZW of a frame's pixels comes close to deflate of them: the GIF frame's size, about.
std::int64_t FrameSize(FieldPicture& picture, const FieldLayers& layers) {
    const MovieFrame& frame = picture.Draw(layers.kind, MovieCaption(layers.chronon, 0, 0));
    uLongf size = compressBound(static_cast<uLong>(frame.pixels.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, frame.pixels.data(),
              static_cast<uLong>(frame.pixels.size()), 6);
    return static_cast<std::int64_t>(size) * 3 / 2;  // LZW packs worse than deflate
}

// The snapshot chronons are 1, 1 + every, and so on: 10 cycles every 4 give (10 - 1) / 4 + 1 = 3
// (chronons 1, 5 and 9). A nonpositive interval or cycle count gives 0.
std::int64_t Snapshots(std::int64_t cycles, std::int64_t every) {
    return every <= 0 || cycles <= 0 ? 0 : (cycles - 1) / every + 1;
}

}  // namespace

std::int64_t KeptRows(std::int64_t cycles, std::int64_t every) {
    if (cycles <= 0) {
        return 0;
    }
    // Expects every to be at least 1. The last chronon adds a row only when KeptChronon does not
    // already keep it: 10 cycles every 4 give 3 regular rows plus possibly chronon 10.
    const std::int64_t regular = (cycles - 1) / every + 1;
    return regular + (KeptChronon(cycles, every) ? 0 : 1);
}

CostEstimate EstimateCost(const SweepPlan& plan, const CostRequest& request) {
    CostEstimate estimate;
    const std::int64_t runs = plan.ShardRunCount();
    const std::int64_t chronons = plan.Request().chronons;
    // The samples spread evenly over the shard: with 100 runs and 16 samples, s * runs / samples
    // picks positions 0, 6, 12, 18, 25 and so on.
    const std::int64_t samples = std::min<std::int64_t>(runs, kMaxSamples);
    std::string rows;
    std::string summaries;
    std::int64_t keptRows = 0;
    std::int64_t sampledSnapshotBytes = 0, sampledSnapshots = 0;
    std::int64_t sampledFrameBytes = 0, sampledFrames = 0;
    FieldPicture picture(StandardFieldEdge, 4);
    double timed = 0;
    // The first sample always runs. Later samples run only while the time spent stays below
    // calibrationSeconds, so a slow machine may stop after fewer than 16.
    for (std::int64_t s = 0; s < samples && (s == 0 || timed < request.calibrationSeconds); ++s) {
        const PlannedRun run = plan.Run(plan.ShardRun(s * runs / samples));
        BatchSettings settings = run.settings;
        // Caps each sample's length so that the calibration stays short; the rates it measures are
        // then scaled to the full chronons.
        settings.chronons = std::min(chronons, kMaxSampleCycles);
        const std::string columns = request.longTable ? SweepCsv::RunColumns(run) : "";
        RunSummary summary;
        std::string runRows;
        std::string last;
        const double start = ProcessorSeconds();
        // A row that is not kept waits in last and is replaced by the next one, so when the run
        // ends last holds its final chronon. This mirrors the extra row that KeptRows counts.
        const std::int64_t cycles = RunOcean(settings, run.seed, [&](const CycleCounts& c) {
            std::string row;
            SweepCsv::AppendCycle(row, columns, c);
            summary.Add(c);
            if (KeptChronon(c.chronon, request.every)) {
                runRows += row;
                ++keptRows;
                last.clear();
            } else {
                last = row;
            }
        });
        timed += ProcessorSeconds() - start;
        // last is cleared whenever a row is kept, so the final row is added only when it was not
        // already kept.
        if (!last.empty()) {
            runRows += last;
            ++keptRows;
        }
        rows += runRows;
        summaries += SweepCsv::SummaryRow(run, summary);
        estimate.sampleCycles += cycles;
        ++estimate.sampleRuns;
        // The field's cost, from the same run once more with its layers (not timed).
        if (request.snapshotEvery > 0 || request.movieEvery > 0) {
            MersenneRandom random(run.seed);
            Ocean ocean(random, settings);
            ocean.Populate();
            for (int c = 0; c < 3; ++c) {
                ocean.Settle();
                const FieldLayers layers = LayersOf(ocean, random);
                sampledSnapshotBytes += SnapshotSize(layers);
                ++sampledSnapshots;
                sampledFrameBytes += FrameSize(picture, layers);
                ++sampledFrames;
                for (int step = 0; step < 50; ++step) {
                    ocean.Advance();
                    ocean.Settle();
                }
            }
        }
    }
    estimate.secondsPerCycle =
        estimate.sampleCycles > 0 ? timed / static_cast<double>(estimate.sampleCycles) : 0;
    // The estimate is an upper bound because it assumes every run reaches its last chronon, even
    // when the stop rule would end it sooner.
    const double cyclesAtMost = static_cast<double>(runs) * static_cast<double>(chronons);
    estimate.processorSeconds = estimate.secondsPerCycle * cyclesAtMost;

    const double rowsAtMost =
        static_cast<double>(runs) * static_cast<double>(KeptRows(chronons, request.every));
    if (keptRows > 0) {
        // The compressed size of all sampled rows, divided by their count, gives a size per row,
        // which is scaled by the most rows the whole shard could keep.
        const double perRow = static_cast<double>(CompressedSize(rows, request.tableCompression)) /
                              static_cast<double>(keptRows);
        estimate.tableBytes = static_cast<std::int64_t>(std::llround(perRow * rowsAtMost)) + 120;
    }
    if (request.summary) {
        const double perRow =
            static_cast<double>(CompressedSize(summaries, request.summaryCompression)) /
            static_cast<double>(estimate.sampleRuns);
        estimate.summaryBytes =
            static_cast<std::int64_t>(std::llround(perRow * static_cast<double>(runs))) + 160;
    }
    // Each run keeps the same number of snapshots, so the bytes are the sampled mean size times
    // runs times snapshots per run. The movie below is scaled the same way.
    if (sampledSnapshots > 0 && request.snapshotEvery > 0) {
        estimate.snapshotBytes = static_cast<std::int64_t>(
            std::llround(static_cast<double>(sampledSnapshotBytes) /
                         static_cast<double>(sampledSnapshots) * static_cast<double>(runs) *
                         static_cast<double>(Snapshots(chronons, request.snapshotEvery))));
    }
    if (sampledFrames > 0 && request.movieEvery > 0) {
        estimate.movieBytes = static_cast<std::int64_t>(
            std::llround(static_cast<double>(sampledFrameBytes) /
                         static_cast<double>(sampledFrames) * static_cast<double>(runs) *
                         static_cast<double>(Snapshots(chronons, request.movieEvery))));
    }
    return estimate;
}

std::string RoughDuration(double seconds) {
    struct Unit {
        const char* name;
        double seconds;
    };
    const Unit units[] = {{"years", 365.25 * 86400},
                          {"days", 86400},
                          {"hours", 3600},
                          {"minutes", 60},
                          {"seconds", 1}};
    for (const Unit& unit : units) {
        // The first unit that fits at least twice is chosen, and seconds always fits. For example,
        // 7200 s gives "2.0 hours", and 5000 s gives 83.3 minutes, shown as "83 minutes".
        if (seconds >= 2 * unit.seconds || unit.seconds == 1) {
            const double value = seconds / unit.seconds;
            char text[32];
            // Values below 10 keep one decimal; larger ones are whole.
            std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, unit.name);
            return text;
        }
    }
    return "0 seconds";
}

std::string RoughBytes(double bytes) {
    const char* units[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
    int unit = 0;
    // Divides by 1000 until the value is below 1000 or the unit reaches exabytes. For example,
    // 2.6e12 gives "2.6 TB", and 999 stays "999 bytes" because plain bytes never get a decimal.
    while (bytes >= 1000 && unit < 6) {
        bytes /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 || bytes >= 10 ? "%.0f %s" : "%.1f %s", bytes,
                  units[unit]);
    return text;
}

}  // namespace kelvane
