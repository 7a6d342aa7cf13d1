#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "Grid.h"

namespace kelvane {

// The small pieces of arithmetic that the rules state once and every pass uses.

// Counters that may run for as long as a run lasts (Chronon, and the counts that a
// placement adds to) wrap around in 32 bits, deliberately.
constexpr std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A fasting counter falls without bound under the rule variant. At the ends of the 32-bit
// range it stays put: a wrap would turn a shark fed beyond counting into one that starves
// at once, and a counter at the top into one that never starves.
constexpr std::int32_t FastingAdd(std::int32_t f, std::int32_t delta) {
    const std::int64_t sum = std::int64_t{f} + delta;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// An age is stored in one byte: a value past 255 keeps its low 8 bits.
constexpr std::uint8_t AgeByte(std::int64_t age) {
    return static_cast<std::uint8_t>(age & 0xFF);
}

// The rules rely on breeding ages of at least 2 (a divisor, and the range of a draw).
constexpr std::int32_t BreedTime(std::int32_t value) {
    return std::max<std::int32_t>(value, 2);
}

// The fasting time counts in one byte: a larger value keeps its low 8 bits.
constexpr std::int32_t FastingLimit(std::int32_t value) {
    return value & 0xFF;
}

// The field edge the grid can hold: 0 .. MaxFieldSize.
constexpr int ClampedFieldEdge(int edge) {
    return std::clamp(edge, 0, MaxFieldSize);
}

// Number of animals that a percentage asks for on a field of edge n: trunc(n^2 * P / 100).
constexpr std::int64_t PopulationCount(int n, std::int32_t percent) {
    return static_cast<std::int64_t>(n) * n * percent / 100;
}

// The animals a placement puts on a field of edge n: the fish the percentage asks for, up
// to every cell, then the sharks asked for, up to the cells the fish left. A negative
// share places none.
struct PlacedCounts {
    std::int64_t fish = 0;
    std::int64_t sharks = 0;
};
constexpr PlacedCounts PlacedPopulation(int n, std::int32_t fishPercent,
                                        std::int32_t sharkPercent) {
    const std::int64_t cells = static_cast<std::int64_t>(n) * n;
    const std::int64_t fish = std::clamp<std::int64_t>(PopulationCount(n, fishPercent), 0, cells);
    return {fish, std::clamp<std::int64_t>(PopulationCount(n, sharkPercent), 0, cells - fish)};
}

}  // namespace kelvane
