#pragma once

#include <cstdint>

#include "Grid.h"

namespace kelvane {

// The whole state of the ocean. Each species has a current layer (Now), which a chronon
// only reads, and a next layer (Next), which it builds; the chronon cycle copies the
// next layer over the current one. The fasting counters of the sharks have the same
// two layers; where no shark is, a counter means nothing. After Settle and after Advance
// the next layers equal the current ones.
struct World {
    AgePlane FishNow{};
    AgePlane FishNext{};
    AgePlane SharkNow{};
    AgePlane SharkNext{};
    FastingPlane FastingNow{};
    FastingPlane FastingNext{};
    std::int32_t SharkCount = 0;  // sharks counted by the last Settle
    std::int32_t FishCount = 0;   // fish counted by the last Settle (a fish wins a shared cell)
    std::int32_t Chronon = 0;     // number of the chronon the current layers hold
};

}  // namespace kelvane
