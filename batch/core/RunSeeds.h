#pragma once

#include <cstdint>

namespace kelvane {

// The seeds of a sweep's runs: a keyed permutation of the 32-bit numbers, the key being
// the sweep's base seed. Run number r gets RunSeed(base, r); because the mapping is a
// bijection of 0 .. 2^32 - 1 for every base seed, two runs of one sweep never share a
// seed, however many runs it has (a hash of base seed and run number into 32 bits repeats
// after about 2^16 runs). RunOfSeed inverts it, which is what proves the bijection.
//
// The permutation is a balanced Feistel network of four rounds on the two 16-bit halves
// of the run number; each round mixes one half with a round key drawn from the base seed
// (SplitMix64) and adds the result to the other half by exclusive or. Whatever the round
// function, each round is invertible, so the whole is.
//
// Fixed for good once released: a table's base seed and options must re-make its rows.
std::uint32_t RunSeed(std::uint32_t base, std::uint32_t run);
std::uint32_t RunOfSeed(std::uint32_t base, std::uint32_t seed);

// The name of this derivation, recorded with a kept sweep and in a data package so that
// a sweep made under another derivation is recognised as such.
inline constexpr const char* kRunSeedDerivation = "feistel-4";

}  // namespace kelvane
