/*
 * Runs one ocean without a window and reports the counts of each cycle. RunOcean copies the batch
 * settings into a Parameters and builds the ocean, its random source and a CountingView together
 * on the heap. It then drives cycles until the asked number is reached or the halt flag is set.
 * After each cycle, the callback gets the counts the view last recorded. RunBatch uses that
 * callback to write one CSV row per cycle under a fixed header.
 */
#include "BatchRun.h"

#include <memory>
#include <ostream>

#include "Ocean.h"

namespace kelvane {

namespace {

// Keeps what the labels of the last cycle would show.
class CountingView final : public HeadlessView {
public:
    // Called by the ocean when it would refresh its labels; only the latest values are kept, so
    // they reflect the cycle that just ran.
    void ShowCounts(const World& world, const Parameters&) override {
        counts.chronon = world.Chronon;
        counts.fish = world.FishCount;
        counts.sharks = world.SharkCount;
    }
    CycleCounts counts;
};

// One run's ocean with everything it points to, kept on the heap: worker threads have
// smaller stacks than the main thread.
struct RunningOcean {
    RunningOcean(const Parameters& p, std::uint32_t seed) : parameters(p), random(seed) {}
    Parameters parameters;
    CountingView view;
    MersenneRandom random;
    // Declared last so that parameters, view and random, which it takes by reference, are already
    // constructed when it is built.
    Ocean ocean{parameters, random, view};
};

}  // namespace

// The cell count of the square field that default parameters describe: FieldSize times FieldSize.
std::int32_t LiveCellCount() {
    const int n = Parameters{}.FieldSize;
    return n * n;
}

std::int64_t RunOcean(const BatchSettings& settings, std::uint32_t seed,
                      const std::function<void(const CycleCounts&)>& onCycle) {
    Parameters parameters;
    parameters.FishPercent = settings.fishPercent;
    parameters.SharkPercent = settings.sharkPercent;
    parameters.FishBreedTime = settings.fishBreed;
    parameters.SharkBreedTime = settings.sharkBreed;
    // FastingTime is eight bits wide, so the setting is narrowed here.
    parameters.FastingTime = static_cast<std::uint8_t>(settings.fasting);
    auto run = std::make_unique<RunningOcean>(parameters, seed);
    run->view.variant2 = settings.variant2;
    run->view.stopAtExtinction = !settings.noStop;

    // Halted is raised only around init and cleared before the loop, so the check inside the loop
    // sees only halts set by the cycles themselves.
    run->parameters.Halted = true;
    run->ocean.init();
    run->parameters.Halted = false;
    std::int64_t cycles = 0;
    while (cycles < settings.chronons) {
        run->ocean.world().StepRequested = true;
        run->ocean.RunCycle();
        ++cycles;
        onCycle(run->view.counts);
        // A halt raised during a cycle ends the run after that cycle has been counted and passed
        // to onCycle.
        if (run->parameters.Halted) {
            break;
        }
    }
    return cycles;
}

std::int64_t RunBatch(const BatchSettings& settings, std::uint32_t seed, std::ostream& out) {
    out << "chronon,fish,sharks\n";
    return RunOcean(settings, seed, [&out](const CycleCounts& c) {
        out << c.chronon << ',' << c.fish << ',' << c.sharks << '\n';
    });
}

}  // namespace kelvane
