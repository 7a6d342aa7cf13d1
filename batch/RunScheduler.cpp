/*
 * Picks a sweep's thread count and runs its jobs on workers while the calling thread delivers
 * results in job order. Workers take job numbers from a shared counter under one mutex and park
 * results in a map keyed by job. The calling thread takes the next number out of that map,
 * delivers it unlocked, and advances the delivered count that limits how far ahead workers may
 * start. The first exception stops everything and is rethrown after every worker has joined.
 */
#include "RunScheduler.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvane {

// Counts the CPUs in the calling thread's affinity mask. When that call fails or the mask is
// empty, it falls back to the hardware count, which may be 0, hence the floor of 1.
unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

RunScheduler::RunScheduler(unsigned threads, std::int64_t jobCount)
    : threads_(std::max(1u, threads)), jobCount_(jobCount) {}

void RunScheduler::Run(const std::function<FinishedRun(std::int64_t)>& work,
                       const std::function<void(FinishedRun&&)>& deliver,
                       const std::function<void()>& idle) {
    // With 2 threads the window is 12, so job 20 may start only once 9 jobs have been delivered.
    const std::int64_t window = 4 * static_cast<std::int64_t>(threads_) + 4;
    std::mutex mutex;
    std::condition_variable workersWake;
    std::condition_variable deliveryWakes;
    std::int64_t next = 0;
    std::int64_t delivered = 0;
    bool stopping = false;
    std::exception_ptr failure;
    std::map<std::int64_t, FinishedRun> ready;

    auto worker = [&] {
        while (true) {
            std::int64_t job = 0;
            {
                std::unique_lock lock(mutex);
                // Also wakes on stopping or when no jobs remain, so a worker held back by the
                // window can still exit.
                workersWake.wait(lock, [&] {
                    return stopping || next >= jobCount_ || next < delivered + window;
                });
                if (stopping || next >= jobCount_) {
                    return;
                }
                job = next++;
            }
            // A failing job keeps only the first exception and sets stopping. Other workers finish
            // the job they hold and then exit.
            try {
                FinishedRun result = work(job);
                std::lock_guard lock(mutex);
                ready.emplace(job, std::move(result));
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failure) {
                    failure = std::current_exception();
                }
                stopping = true;
                workersWake.notify_all();
            }
            deliveryWakes.notify_one();
        }
    };

    // There are never more threads than jobs. With zero jobs one worker still starts and exits at
    // once.
    const auto workerCount = static_cast<unsigned>(
        std::min<std::int64_t>(threads_, std::max<std::int64_t>(jobCount_, 1)));
    std::vector<std::thread> workers;
    workers.reserve(workerCount);
    for (unsigned i = 0; i < workerCount; ++i) {
        workers.emplace_back(worker);
    }

    try {
        std::unique_lock lock(mutex);
        while (delivered < jobCount_ && !stopping) {
            const auto found = ready.find(delivered);
            if (found == ready.end()) {
                // Wakes on a notify or after 200 ms. Either way idle() runs with the lock released
                // before the map is checked again.
                deliveryWakes.wait_for(lock, std::chrono::milliseconds(200));
                lock.unlock();
                idle();
                lock.lock();
                continue;
            }
            FinishedRun result = std::move(found->second);
            ready.erase(found);
            lock.unlock();
            deliver(std::move(result));
            lock.lock();
            // Counted only after deliver returns, so the window reopens only once a result has
            // really left.
            ++delivered;
            workersWake.notify_all();
        }
    } catch (...) {
        std::lock_guard lock(mutex);
        if (!failure) {
            failure = std::current_exception();
        }
        stopping = true;
    }
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    workersWake.notify_all();
    for (std::thread& t : workers) {
        t.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace kelvane
