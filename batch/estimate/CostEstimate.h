#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Compression.h"
#include "SweepCsv.h"
#include "SweepPlan.h"

namespace kelvane {

// What a plan would cost, for the dry run: processor time from a short timed calibration on
// this machine, and the bytes of each output at the chosen thinning and compression. Both
// are estimates, and upper ones: every run is taken to go to its last chronon.
struct CostRequest {
    bool longTable = true;   // the table's layout: the long one or three columns
    std::int64_t every = 1;  // the table's rows: chronon 1, every K-th after it, the last
    Compression tableCompression = Compression::None;
    bool summary = false;
    Compression summaryCompression = Compression::None;
    std::int64_t snapshotEvery = 0;   // 0: no snapshots
    std::int64_t movieEvery = 0;      // 0: no movie
    double calibrationSeconds = 0.4;  // processor time the calibration may take, about
};

struct CostEstimate {
    double secondsPerCycle = 0;   // processor time, measured
    std::int64_t sampleRuns = 0;  // runs of the plan timed for it
    std::int64_t sampleCycles = 0;
    double processorSeconds = 0;  // for the plan's cycles, at most
    std::int64_t tableBytes = 0;
    std::int64_t summaryBytes = 0;
    std::int64_t snapshotBytes = 0;
    std::int64_t movieBytes = 0;
};

// Runs a few of the plan's runs spread over it (their own seeds and parameters), each up
// to a few thousand cycles, timing them in processor time and writing their rows, layers
// and frames in memory only.
CostEstimate EstimateCost(const SweepPlan& plan, const CostRequest& request);

// The rows a run of `cycles` cycles keeps in the table with --every K: chronon 1, every
// K-th after it, and its last.
std::int64_t KeptRows(std::int64_t cycles, std::int64_t every);

// "35 days", "4.2 hours", "12 seconds": a duration to the precision an estimate has.
std::string RoughDuration(double seconds);
// "2.6 TB", "310 MB", "12 kB" (powers of 1000, as disks are sold).
std::string RoughBytes(double bytes);

}  // namespace kelvane
