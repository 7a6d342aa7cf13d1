#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

namespace kelvane {

// The seed argument of run(), sweep() and Ocean(): a whole number 0..4294967295, or None
// for one drawn from the system's entropy source, as kelvane-batch draws one without
// --seed (what was drawn is on record: the table's seed or base_seed, the ocean's seed).
std::uint32_t ReadSeed(const pybind11::object& seed);

}  // namespace kelvane
