#include "SweepRuns.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "RunScheduler.h"

namespace kelvane {

namespace {

// Thrown through a run by its cycle callback, or by the wait, when the sweep is to stop.
struct SweepStopped {};

}  // namespace

std::optional<std::vector<RunRows>> RunSweepPlan(const SweepPlan& plan, unsigned threads,
                                                 const std::function<bool()>& interrupted) {
    const std::int64_t runCount = plan.RunCount();
    std::vector<RunRows> rows;
    rows.reserve(static_cast<std::size_t>(runCount));
    std::atomic<bool> stop{false};

    auto work = [&](std::int64_t k) {
        try {
            const PlannedRun run = plan.Run(k + 1);
            RunRows out;
            RunOcean(run.settings, run.seed, [&](const CycleCounts& counts) {
                if (stop.load(std::memory_order_relaxed)) {
                    throw SweepStopped{};
                }
                out.push_back(counts);
            });
            return out;
        } catch (...) {
            stop = true;  // the runs under way on other workers end too
            throw;
        }
    };
    auto deliver = [&rows](RunRows&& run) { rows.push_back(std::move(run)); };
    auto idle = [&] {
        if (interrupted()) {
            stop = true;
            throw SweepStopped{};
        }
    };
    try {
        // Every run's rows are kept until the end anyway: no bound on the runs waiting.
        RunScheduler(threads, runCount, std::max<std::int64_t>(runCount, 1),
                     std::chrono::milliseconds(50))
            .Run(work, deliver, idle);
    } catch (const SweepStopped&) {
        return std::nullopt;
    }
    return rows;
}

}  // namespace kelvane
