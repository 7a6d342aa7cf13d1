#pragma once

// Points in the unit cube [0, 1)^d that a study spreads over its parameters' ranges: a Latin
// hypercube and the Sobol sequence. Each point is one row of `d` coordinates.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvane::explore {

using UnitPoints = std::vector<std::vector<double>>;

// `n` points in `d` dimensions such that in every dimension each of the n strata
// [k/n, (k+1)/n) holds exactly one point, at a uniform place within it; the strata are paired
// across dimensions by independent random permutations. The same seed gives the same points
// on every platform (the draws go through the model's portable generator mapping).
UnitPoints LatinHypercube(std::size_t n, std::size_t d, std::uint32_t seed);

// The first `n` points of the `d`-dimensional Sobol sequence (Boost.Random's direction
// numbers and order: it leaves out the origin, so the first point is (0.5, ..., 0.5)).
// Deterministic: no seed. d <= 3667, the dimensions Boost has numbers for.
UnitPoints SobolPoints(std::size_t n, std::size_t d);

}  // namespace kelvane::explore
