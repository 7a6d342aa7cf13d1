/*
 * Reads a seed argument: None draws one from std::random_device, and any other value is a whole
 * number checked against kSeedRange.
 */
#include "SeedArgument.h"

#include <random>

#include "SettingValues.h"

namespace kelvane {

std::uint32_t ReadSeed(const pybind11::object& seed) {
    return seed.is_none() ? std::random_device{}()
                          : static_cast<std::uint32_t>(ReadWhole(seed, kSeedRange));
}

}  // namespace kelvane
