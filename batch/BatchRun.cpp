#include "BatchRun.h"

#include <ostream>

#include "Ocean.h"

namespace kelvane {

namespace {

// Keeps what the labels of the last cycle would show.
class CountingView final : public HeadlessView {
public:
    void ShowCounts(const World& world, const Parameters&) override {
        chronon = world.Chronon;
        fish = world.FishCount;
        sharks = world.SharkCount;
    }
    std::int32_t chronon = 0;
    std::int32_t fish = 0;
    std::int32_t sharks = 0;
};

}  // namespace

std::int64_t RunBatch(const BatchSettings& settings, std::uint32_t seed, std::ostream& out) {
    Parameters parameters;
    parameters.FishPercent = settings.fishPercent;
    parameters.SharkPercent = settings.sharkPercent;
    parameters.FishBreedTime = settings.fishBreed;
    parameters.SharkBreedTime = settings.sharkBreed;
    parameters.FastingTime = static_cast<std::uint8_t>(settings.fasting);
    CountingView view;
    view.variant2 = settings.variant2;
    view.stopAtExtinction = !settings.noStop;
    MersenneRandom random(seed);
    Ocean ocean(parameters, random, view);

    parameters.Halted = true;
    ocean.init();
    parameters.Halted = false;
    out << "chronon,fish,sharks\n";
    std::int64_t cycles = 0;
    while (cycles < settings.chronons) {
        ocean.world().StepRequested = true;
        ocean.RunCycle();
        ++cycles;
        out << view.chronon << ',' << view.fish << ',' << view.sharks << '\n';
        if (parameters.Halted) {
            break;
        }
    }
    return cycles;
}

}  // namespace kelvane
