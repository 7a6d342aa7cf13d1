#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelvane {

// Every core this process may run on: its CPU set (taskset, a cluster's allocation), at
// least 1. The thread count of a sweep that names none.
unsigned UsableCores();

// Runs jobs 0 .. count - 1 on worker threads and hands their results to the calling thread
// strictly in job order, so the output does not depend on the number of threads. A worker
// starts a job only while fewer than `lookahead` jobs wait to be delivered (by default a
// few per thread): the results waiting, such as spill files on disk, stay bounded however
// long the sweep. Every host runs its runs through it, whatever a run's result is.
class RunScheduler {
public:
    // `lookahead` 0: four per thread and four more. `idleEvery`: how often the calling
    // thread's idle() runs at least while it waits.
    RunScheduler(unsigned threads, std::int64_t jobCount, std::int64_t lookahead = 0,
                 std::chrono::milliseconds idleEvery = std::chrono::milliseconds(200))
        : threads_(std::max(1u, threads)),
          jobCount_(jobCount),
          lookahead_(lookahead > 0 ? lookahead : 4 * static_cast<std::int64_t>(threads_) + 4),
          idleEvery_(idleEvery) {}

    // work(k) runs on a worker and returns job k's result; deliver(result) runs on the
    // calling thread in job order; idle() runs on the calling thread while it waits. The
    // first exception thrown by any of them (or by starting a thread) stops the workers
    // from starting further jobs and is rethrown here once every worker has stopped; a job
    // under way finishes unless its work notices the stop by itself.
    template <typename Work, typename Deliver, typename Idle>
    void Run(Work&& work, Deliver&& deliver, Idle&& idle);

private:
    unsigned threads_;
    std::int64_t jobCount_;
    std::int64_t lookahead_;
    std::chrono::milliseconds idleEvery_;
};

template <typename Work, typename Deliver, typename Idle>
void RunScheduler::Run(Work&& work, Deliver&& deliver, Idle&& idle) {
    using Result = std::invoke_result_t<Work&, std::int64_t>;
    std::mutex mutex;
    std::condition_variable workersWake;
    std::condition_variable deliveryWakes;
    std::int64_t next = 0;
    std::int64_t delivered = 0;
    bool stopping = false;
    std::exception_ptr failure;
    std::map<std::int64_t, Result> ready;

    // Under the lock: keeps the first failure and stops everything.
    auto fail = [&](std::exception_ptr error) {
        if (!failure) {
            failure = std::move(error);
        }
        stopping = true;
    };
    auto worker = [&] {
        while (true) {
            std::int64_t job = 0;
            {
                std::unique_lock lock(mutex);
                workersWake.wait(lock, [&] {
                    return stopping || next >= jobCount_ || next < delivered + lookahead_;
                });
                if (stopping || next >= jobCount_) {
                    return;
                }
                job = next++;
            }
            try {
                Result result = work(job);
                std::lock_guard lock(mutex);
                ready.emplace(job, std::move(result));
            } catch (...) {
                std::lock_guard lock(mutex);
                fail(std::current_exception());
                workersWake.notify_all();
            }
            deliveryWakes.notify_one();
        }
    };

    const auto workerCount = static_cast<unsigned>(
        std::min<std::int64_t>(threads_, std::max<std::int64_t>(jobCount_, 1)));
    std::vector<std::thread> workers;
    workers.reserve(workerCount);
    for (unsigned i = 0; i < workerCount; ++i) {
        try {
            workers.emplace_back(worker);
        } catch (...) {  // no thread to be had: the started ones stop, the error is rethrown
            std::lock_guard lock(mutex);
            fail(std::current_exception());
            break;
        }
    }

    try {
        std::unique_lock lock(mutex);
        while (delivered < jobCount_ && !stopping) {
            const auto found = ready.find(delivered);
            if (found == ready.end()) {
                deliveryWakes.wait_for(lock, idleEvery_);
                lock.unlock();
                idle();
                lock.lock();
                continue;
            }
            Result result = std::move(found->second);
            ready.erase(found);
            lock.unlock();
            deliver(std::move(result));
            lock.lock();
            ++delivered;
            workersWake.notify_all();
        }
    } catch (...) {
        std::lock_guard lock(mutex);
        fail(std::current_exception());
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
