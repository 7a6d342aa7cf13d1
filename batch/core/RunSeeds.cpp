/*
 * Implements the four-round Feistel permutation. Its round keys are successive SplitMix64 outputs
 * started at the base seed, and each round replaces one 16-bit half with itself XOR a mix of the
 * other half. RunOfSeed applies the rounds in reverse order to undo RunSeed.
 */
#include "RunSeeds.h"

#include <array>

namespace kelvane {

namespace {

constexpr int kRounds = 4;

// SplitMix64's output function: a 64-bit mixer whose every input bit reaches every
// output bit.
std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The round keys of a base seed: SplitMix64's sequence started at the base seed.
std::array<std::uint64_t, kRounds> RoundKeys(std::uint32_t base) {
    std::array<std::uint64_t, kRounds> keys{};
    // The keys depend only on base, so every run of a sweep uses the same four keys.
    std::uint64_t state = base;
    for (std::uint64_t& key : keys) {
        state += 0x9E3779B97F4A7C15ull;
        key = Mix(state);
    }
    return keys;
}

std::uint16_t Round(std::uint64_t key, std::uint16_t half) {
    // Keeps the top 16 bits of the mixed key XOR half.
    return static_cast<std::uint16_t>(Mix(key ^ half) >> 48);
}

}  // namespace

std::uint32_t RunSeed(std::uint32_t base, std::uint32_t run) {
    const auto keys = RoundKeys(base);
    auto left = static_cast<std::uint16_t>(run >> 16);
    auto right = static_cast<std::uint16_t>(run);
    for (const std::uint64_t key : keys) {
        // The new right is the old left XOR F(right), and the new left is the old right.
        const auto mixed = static_cast<std::uint16_t>(left ^ Round(key, right));
        left = right;
        right = mixed;
    }
    return (static_cast<std::uint32_t>(left) << 16) | right;
}

std::uint32_t RunOfSeed(std::uint32_t base, std::uint32_t seed) {
    const auto keys = RoundKeys(base);
    auto left = static_cast<std::uint16_t>(seed >> 16);
    auto right = static_cast<std::uint16_t>(seed);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        // The left half holds the previous right, so the previous left is right XOR F(left);
        // RunOfSeed(base, RunSeed(base, r)) returns r.
        const auto previous = static_cast<std::uint16_t>(right ^ Round(*key, left));
        right = left;
        left = previous;
    }
    return (static_cast<std::uint32_t>(left) << 16) | right;
}

}  // namespace kelvane
