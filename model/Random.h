#pragma once

#include <cstdint>
#include <random>

namespace kelvane {

// The source of every random draw of the model. The model draws only through this
// interface so that its owner decides the generator: the window and the batch runner
// use MersenneRandom, tests script the draws.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniform integer in 0 .. n - 1 for n >= 1 (0 for n = 0).
    virtual std::uint32_t Random(std::uint32_t n) = 0;
};

// The one generator of a run: std::mt19937 seeded with a 32-bit seed, and exactly one
// engine call per draw, mapped to 0 .. n - 1 by a 64-bit multiply. The mapping is fixed
// here rather than left to a library distribution so that a seed gives the same run on
// every machine and with every standard library.
class MersenneRandom final : public RandomSource {
public:
    explicit MersenneRandom(std::uint32_t seed) : engine_(seed) {}

    std::uint32_t Random(std::uint32_t n) override {
        return Draw(static_cast<std::uint32_t>(engine_()), n);
    }

    static constexpr std::uint32_t Draw(std::uint32_t word, std::uint32_t n) {
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(word) * n) >> 32);
    }

private:
    std::mt19937 engine_;
};

// Milliseconds since midnight of the current UTC time: the seed of an interactive start.
std::uint32_t SeedFromClock();

}  // namespace kelvane
