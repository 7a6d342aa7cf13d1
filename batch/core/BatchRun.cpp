/*
 * Runs one ocean for the batch runner. RunOcean places a population, then each cycle settles the
 * world, reports its counts, lets onSettled look, and advances one chronon. It stops at the cycle
 * limit or once the extinction rule fires after an advance. IsLastCycle lets onSettled learn in
 * advance that the cycle it sees ends the run.
 */
#include "BatchRun.h"

#include <memory>

#include "Ocean.h"

namespace kelvane {

namespace {

// One run's ocean with its generator, kept on the heap: worker threads have smaller
// stacks than the main thread.
struct RunningOcean {
    // random is declared before ocean, so it is constructed first and is ready when the ocean's
    // constructor is given it.
    RunningOcean(const Rules& rules, std::uint32_t seed) : random(seed), ocean(random, rules) {}
    MersenneRandom random;
    Ocean ocean;
};

}  // namespace

bool IsLastCycle(const BatchSettings& settings, std::int64_t cycle, const Ocean& ocean) {
    return cycle >= settings.chronons || ocean.ExtinctionRuleFired();
}

std::int32_t LiveCellCount() {
    return StandardFieldEdge * StandardFieldEdge;
}

std::int64_t RunOcean(const BatchSettings& settings, std::uint32_t seed,
                      const std::function<void(const CycleCounts&)>& onCycle,
                      const std::function<void(const Ocean&, const MersenneRandom&)>& onSettled) {
    auto run = std::make_unique<RunningOcean>(settings, seed);
    Ocean& ocean = run->ocean;
    ocean.Populate();
    std::int64_t cycles = 0;
    // The extinction check comes after the advance, so the cycle that fired the rule is still
    // counted and reported.
    while (cycles < settings.chronons) {
        ocean.Settle();
        onCycle({ocean.Chronon(), ocean.FishCount(), ocean.SharkCount()});
        if (onSettled) {
            onSettled(ocean, run->random);
        }
        ocean.Advance();
        ++cycles;
        if (ocean.ExtinctionRuleFired()) {
            break;
        }
    }
    return cycles;
}

}  // namespace kelvane
