#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "BatchRun.h"
#include "RunSummary.h"
#include "SweepPlan.h"

namespace kelvane {

// Every core this process may run on: its CPU set (taskset, a cluster's allocation), at
// least 1. The thread count of a sweep that names none.
unsigned UsableCores();

// What a finished run hands to the writers: its rows are in its spill file; its summary
// when this process ran it (a run kept from an earlier process has none yet).
struct FinishedRun {
    PlannedRun run;
    std::optional<RunSummary> summary;
    std::int64_t cycles = 0;  // computed by this process
};

// Runs jobs 0 .. count - 1 on worker threads and hands their results to the calling thread
// strictly in job order, so the output does not depend on the number of threads. A worker
// starts a job only while fewer than a few jobs per thread wait to be delivered: the
// spill files waiting on disk stay bounded however long the sweep.
class RunScheduler {
public:
    RunScheduler(unsigned threads, std::int64_t jobCount);

    // work(k) runs on a worker; deliver(result) runs on the calling thread in order;
    // idle() runs on the calling thread a few times a second while it waits. An
    // exception thrown by work is rethrown here after the workers have stopped.
    void Run(const std::function<FinishedRun(std::int64_t)>& work,
             const std::function<void(FinishedRun&&)>& deliver, const std::function<void()>& idle);

private:
    unsigned threads_;
    std::int64_t jobCount_;
};

}  // namespace kelvane
