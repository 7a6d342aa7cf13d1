#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "BatchRun.h"
#include "MeasuresTable.h"
#include "SweepPlan.h"

namespace kelvane {

// The counts of every cycle of one run, in order.
using RunRows = std::vector<CycleCounts>;

// Runs every run of the plan through the batch runner's scheduler, each on one of
// `threads` workers, and returns the rows of runs 1, 2, ... in run order, whatever the
// number of threads. The calling thread waits and calls `waiting` about twenty times a
// second with the number of runs finished so far (in any order); once it returns true the
// workers stop within a cycle and nothing is returned. An exception of a worker (e.g.
// std::bad_alloc) or of `waiting` stops the others within a cycle and is rethrown here
// after every worker has stopped.
// With `measuring` (a selection of measures, measuring.Any()), every run is also measured at
// chronon 1, every `measureEvery`-th after it and its last, into `measured` (one list per
// run, in run order), as the batch runner's --measures table measures it.
struct SweepMeasuring {
    MeasureSelection selection;
    std::int64_t every = 1;
    std::vector<std::vector<MeasuredChronon>>* measured = nullptr;
};
// What else a host sees of the runs as they go (both optional):
// - settled(run) gives the function that sees each settled world of that run, with its
//   generator, on the worker computing it (as RunOcean's onSettled), after its measures;
// - delivered(run, rows) sees each run's rows on the calling thread in run order, as soon as
//   the run and every run before it are done.
// An exception of either stops the sweep as one of a worker does.
struct SweepWatch {
    std::function<std::function<void(const Ocean&, const MersenneRandom&)>(const PlannedRun&)>
        settled;
    std::function<void(std::int64_t run, const RunRows& rows)> delivered;
};
std::optional<std::vector<RunRows>> RunSweepPlan(
    const SweepPlan& plan, unsigned threads,
    const std::function<bool(std::int64_t runsFinished)>& waiting,
    const SweepMeasuring& measuring = {}, const SweepWatch& watch = {});

// The same for the `count` runs from run number `first` on only (a part of the sweep that
// an executor's task computes): their rows, in run order.
std::optional<std::vector<RunRows>> RunSweepPlan(
    const SweepPlan& plan, std::int64_t first, std::int64_t count, unsigned threads,
    const std::function<bool(std::int64_t runsFinished)>& waiting,
    const SweepMeasuring& measuring = {}, const SweepWatch& watch = {});

}  // namespace kelvane
