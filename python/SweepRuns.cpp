/*
 * Runs a range of a sweep plan's runs on the batch runner's RunScheduler and collects each run's
 * cycle counts in run order. Workers compute the runs through RunOcean, optionally measuring
 * settled worlds and handing them to a host's watcher. The calling thread delivers finished runs
 * in order and polls `waiting`. One shared atomic stop flag makes every run under way throw
 * SweepStopped at its next cycle once any part fails or asks to stop.
 */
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

std::optional<std::vector<RunRows>> RunSweepPlan(
    const SweepPlan& plan, unsigned threads,
    const std::function<bool(std::int64_t runsFinished)>& waiting, const SweepMeasuring& measuring,
    const SweepWatch& watch) {
    // Runs are numbered from 1, so the whole sweep is run 1 through RunCount().
    return RunSweepPlan(plan, 1, plan.RunCount(), threads, waiting, measuring, watch);
}

std::optional<std::vector<RunRows>> RunSweepPlan(
    const SweepPlan& plan, std::int64_t first, std::int64_t runCount, unsigned threads,
    const std::function<bool(std::int64_t runsFinished)>& waiting, const SweepMeasuring& measuring,
    const SweepWatch& watch) {
    std::vector<RunRows> rows;
    struct RunResult {
        RunRows rows;
        std::vector<MeasuredChronon> measured;
    };
    rows.reserve(static_cast<std::size_t>(runCount));
    std::atomic<bool> stop{false};
    // Counts the runs computed, in any order, for `waiting`; it can run ahead of the rows
    // delivered.
    std::atomic<std::int64_t> finished{0};

    auto work = [&](std::int64_t k) {
        try {
            // k counts from 0 within this range, so the run number is first + k.
            const PlannedRun run = plan.Run(first + k);
            RunResult out;
            std::optional<RunMeasurer> measurer;
            if (measuring.selection.Any()) {
                measurer.emplace(measuring.selection, measuring.every, run.settings);
            }
            std::function<void(const Ocean&, const MersenneRandom&)> seen;
            if (watch.settled) {
                seen = watch.settled(run);
            }
            // RunOcean gets a settled callback only when there is a measurer or a watcher;
            // otherwise it gets an empty function.
            RunOcean(
                run.settings, run.seed,
                [&](const CycleCounts& counts) {
                    if (stop.load(std::memory_order_relaxed)) {
                        throw SweepStopped{};
                    }
                    out.rows.push_back(counts);
                },
                measurer || seen ? [&](const Ocean& ocean,
                                       const MersenneRandom& random) {
                    if (measurer) {
                        if (auto m = measurer->Settled(ocean, random)) {
                            out.measured.push_back(std::move(*m));
                        }
                    }
                    if (seen) {
                        seen(ocean, random);
                    }
                }
                                 : std::function<void(const Ocean&, const MersenneRandom&)>());
            ++finished;
            return out;
        } catch (...) {
            stop = true;  // the runs under way on other workers end too
            throw;
        }
    };
    auto deliver = [&](RunResult&& run) {
        if (watch.delivered) {
            try {
                // deliver is called in run order, so the rows already kept give this run's number.
                // With first = 5 and two runs kept, for example, it is run 7.
                watch.delivered(first + static_cast<std::int64_t>(rows.size()), run.rows);
            } catch (...) {
                stop = true;  // the runs under way end too
                throw;
            }
        }
        rows.push_back(std::move(run.rows));
        if (measuring.measured != nullptr) {
            measuring.measured->push_back(std::move(run.measured));
        }
    };
    auto idle = [&] {
        bool stopped = true;  // also when waiting throws: the runs under way end too
        try {
            stopped = waiting(finished.load());
        } catch (...) {
            stop = true;
            throw;
        }
        if (stopped) {
            stop = true;
            throw SweepStopped{};
        }
    };
    // The scheduler's bound on runs held for delivery is the run count (at least 1), so a worker
    // never waits on delivery.
    try {
        // Every run's rows are kept until the end anyway: no bound on the runs waiting.
        RunScheduler(threads, runCount, std::max<std::int64_t>(runCount, 1),
                     std::chrono::milliseconds(50))
            .Run(work, deliver, idle);
    } catch (const SweepStopped&) {
        // A stop, whether asked by `waiting` or raised through the flag, returns no rows; other
        // exceptions pass on to the caller.
        return std::nullopt;
    }
    return rows;
}

}  // namespace kelvane
