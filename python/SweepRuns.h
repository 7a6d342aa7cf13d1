#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "BatchRun.h"
#include "Rules.h"
#include "SweepPlan.h"

namespace kelvane {

// The values a sweep takes for each rule, in order; single values are lists of one.
struct SweptRules {
    std::vector<std::int32_t> fishPercent;
    std::vector<std::int32_t> sharkPercent;
    std::vector<std::int32_t> fishBreed;
    std::vector<std::int32_t> sharkBreed;
    std::vector<std::int32_t> fasting;
    std::vector<bool> variant2;
};

// What a sweep is asked to do, as kelvane-batch's options would ask it.
struct SweepRequest {
    std::uint32_t seed = 0;
    std::int64_t chronons = 0;
    bool stopAtExtinction = true;
    std::int64_t runs = 1;
    SweptRules rules;
};

// The batch runner's plan of the request: the same run numbers, order and seeds.
SweepPlan PlanSweep(const SweepRequest& request);

// The counts of every cycle of one run, in order.
using RunRows = std::vector<CycleCounts>;

// Runs every run of the plan, each on one of `threads` workers, and returns the rows of runs
// 1, 2, ... in run order, whatever the number of threads. The calling thread waits and calls
// `interrupted` about twenty times a second; once it returns true the workers stop within a
// cycle and nothing is returned. An exception of a worker (e.g. std::bad_alloc) is rethrown
// here after every worker has stopped.
std::optional<std::vector<RunRows>> RunSweepPlan(const SweepPlan& plan, unsigned threads,
                                                 const std::function<bool()>& interrupted);

}  // namespace kelvane
