#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "BatchSettings.h"
#include "RunSeeds.h"
#include "SweepRequest.h"

namespace kelvane {

// One run of a plan: its number, seed and settings, and the combination it belongs to.
struct PlannedRun {
    std::int64_t number = 0;       // 1-based, the same in every shard
    std::int64_t combination = 0;  // 0-based index of its parameter combination
    std::int64_t replicate = 0;    // 0-based within its combination
    std::uint32_t seed = 0;
    BatchSettings settings;
};

// Every combination of the swept values times the replicates, numbered so that the fish
// percentage varies slowest, then shark percentage, fish breed, shark breed, fasting,
// variant 2, and the replicate fastest. Run r of a sweep has the seed RunSeed(base, r):
// distinct for every run; a plan of one run uses the base seed itself. A request with a
// design numbers its rows' runs instead, row after row, each row's replicates together.
// Replicates that stop early (SweepRequest::runsUntil) keep this numbering, every
// combination with its cap of replicates; the runs a combination skips are never run, and a
// shard holds whole combinations, so that the stop rule sees all of a combination's runs.
class SweepPlan {
public:
    SweepPlan(const SweepRequest& request, std::uint32_t baseSeed);

    std::int64_t CombinationCount() const { return combinationCount_; }
    std::int64_t RunCount() const { return runCount_; }
    // A plan of exactly one run keeps the output of a plain run: three columns, base seed.
    bool IsSweep() const { return RunCount() > 1; }
    std::uint32_t BaseSeed() const { return baseSeed_; }
    const SweepRequest& Request() const { return request_; }

    // The run with the given number, 1 .. RunCount().
    PlannedRun Run(std::int64_t number) const;
    // The settings of a combination, 0 .. CombinationCount() - 1.
    BatchSettings Combination(std::int64_t combination) const;
    // Whether the replicates stop early (SweepRequest::runsUntil).
    bool StopsEarly() const { return request_.runsUntil > 0; }
    // The replicates a combination has in the plan (with StopsEarly, its cap), and the
    // number of its first run.
    std::int64_t Replicates(std::int64_t combination) const;
    std::int64_t FirstRun(std::int64_t combination) const;
    // The runs of the requested shard: how many, and the number of the k-th (0-based).
    std::int64_t ShardRunCount() const;
    std::int64_t ShardRun(std::int64_t k) const;

private:
    SweepRequest request_;
    std::uint32_t baseSeed_;
    std::array<std::vector<std::int32_t>, kParameterCount> values_;  // by parameter
    std::int64_t combinationCount_ = 1;
    std::int64_t runCount_ = 0;
    std::vector<std::int64_t> designEnds_;  // a design's rows: the number of each one's last run
    // With StopsEarly and a design: the shard's runs up to and including each of its rows.
    std::vector<std::int64_t> shardEnds_;
};

}  // namespace kelvane
