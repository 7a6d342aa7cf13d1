#pragma once

#include <cstdint>
#include <functional>

#include "BatchSettings.h"

namespace kelvane {

class Ocean;
class MersenneRandom;

// What the labels show in one cycle.
struct CycleCounts {
    std::int32_t chronon = 0;
    std::int32_t fish = 0;
    std::int32_t sharks = 0;
};

// Places a population and runs a continuous run as the window would: the given number
// of cycles, each showing the settled world and then advancing it one chronon, ending
// early when the extinction rule fires (only with stopAtExtinction). Hands the counts of every
// cycle to onCycle in order and returns the number of cycles run. Each call owns its ocean, so runs
// may go on in parallel threads.
// `onSettled`, when given, sees the settled ocean and its generator after onCycle (for the
// field's outputs).
std::int64_t RunOcean(
    const BatchSettings& settings, std::uint32_t seed,
    const std::function<void(const CycleCounts&)>& onCycle,
    const std::function<void(const Ocean&, const MersenneRandom&)>& onSettled = nullptr);

// Whether RunOcean's run ends after its `cycle`-th cycle (from 1), which showed the settled
// `ocean`: its last cycle, or the extinction rule on the settled counts (which the advance
// that follows keeps). A host of onSettled learns from it that the world it sees is the last.
bool IsLastCycle(const BatchSettings& settings, std::int64_t cycle, const Ocean& ocean);

// The number of live cells, which the fish fill when the field is full.
std::int32_t LiveCellCount();

}  // namespace kelvane
