#include "SweepRuns.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "BatchOptions.h"

namespace kelvane {

namespace {

// Thrown through a run by its cycle callback when the sweep is to stop.
struct SweepStopped {};

}  // namespace

SweepPlan PlanSweep(const SweepRequest& request) {
    BatchRequest batch;
    batch.seed = request.seed;
    batch.chronons = request.chronons;
    batch.noStop = !request.stopAtExtinction;
    batch.runs = request.runs;
    batch.fishPercent = request.rules.fishPercent;
    batch.sharkPercent = request.rules.sharkPercent;
    batch.fishBreed = request.rules.fishBreed;
    batch.sharkBreed = request.rules.sharkBreed;
    batch.fasting = request.rules.fasting;
    batch.variant2 = request.rules.variant2;
    return SweepPlan(batch, request.seed);
}

std::optional<std::vector<RunRows>> RunSweepPlan(const SweepPlan& plan, unsigned threads,
                                                 const std::function<bool()>& interrupted) {
    const std::int64_t runCount = plan.RunCount();
    std::vector<RunRows> rows(static_cast<std::size_t>(runCount));
    std::atomic<std::int64_t> next{0};
    std::atomic<bool> stop{false};

    std::mutex mutex;
    std::condition_variable workerEnded;
    std::exception_ptr failure;
    const auto workerCount =
        static_cast<unsigned>(std::clamp<std::int64_t>(runCount, 1, std::max(1u, threads)));
    unsigned workersLeft = workerCount;

    auto fail = [&](std::exception_ptr error) {
        std::lock_guard lock(mutex);
        if (!failure) {
            failure = std::move(error);
        }
        stop = true;
    };
    auto worker = [&] {
        try {
            for (std::int64_t k = next++; k < runCount && !stop; k = next++) {
                const PlannedRun run = plan.Run(k + 1);
                RunRows& out = rows[static_cast<std::size_t>(k)];
                RunOcean(run.settings, run.seed, [&](const CycleCounts& counts) {
                    if (stop.load(std::memory_order_relaxed)) {
                        throw SweepStopped{};
                    }
                    out.push_back(counts);
                });
            }
        } catch (const SweepStopped&) {
        } catch (...) {
            fail(std::current_exception());
        }
        std::lock_guard lock(mutex);
        --workersLeft;
        workerEnded.notify_all();
    };

    std::vector<std::thread> workers;
    workers.reserve(workerCount);
    for (unsigned i = 0; i < workerCount; ++i) {
        try {
            workers.emplace_back(worker);
        } catch (...) {  // no thread to be had: the started ones stop and the error is raised
            fail(std::current_exception());
            std::lock_guard lock(mutex);
            workersLeft -= workerCount - i;
            break;
        }
    }
    bool wasInterrupted = false;
    {
        std::unique_lock lock(mutex);
        while (workersLeft > 0) {
            if (workerEnded.wait_for(lock, std::chrono::milliseconds(50),
                                     [&] { return workersLeft == 0; }) ||
                stop) {
                continue;
            }
            lock.unlock();
            try {
                wasInterrupted = interrupted();
            } catch (...) {
                lock.lock();
                failure = failure ? failure : std::current_exception();
                stop = true;
                continue;
            }
            lock.lock();
            stop = stop || wasInterrupted;
        }
    }
    for (std::thread& t : workers) {
        t.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (wasInterrupted) {
        return std::nullopt;
    }
    return rows;
}

}  // namespace kelvane
