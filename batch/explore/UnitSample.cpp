/*
 * Builds the unit-cube points a study spreads over its parameters: a seeded Latin hypercube whose
 * draws go through MersenneRandom, and the first points of Boost's Sobol sequence scaled to [0,
 * 1). Both return n rows of d coordinates, and only the hypercube takes a seed.
 */
#include "UnitSample.h"

#include <boost/random/sobol.hpp>
#include <numeric>
#include <stdexcept>

#include "Random.h"

namespace kelvane::explore {

namespace {

// A word as a place strictly inside (0, 1): the middle of its 2^-32 wide cell.
double OpenUnit(std::uint32_t word) {
    // Word 0 gives 0.5 / 2^32 and word 2^32 - 1 gives 1 - 0.5 / 2^32, so the offset never reaches
    // 0 or 1.
    return (static_cast<double>(word) + 0.5) / 4294967296.0;
}

}  // namespace

UnitPoints LatinHypercube(std::size_t n, std::size_t d, std::uint32_t seed) {
    MersenneRandom random(seed);
    UnitPoints points(n, std::vector<double>(d));
    std::vector<std::size_t> strata(n);
    for (std::size_t j = 0; j < d; ++j) {
        std::iota(strata.begin(), strata.end(), std::size_t{0});
        // Fisher–Yates: every pairing of strata with points equally likely.
        for (std::size_t i = n; i > 1; --i) {
            std::swap(strata[i - 1], strata[random.Random(static_cast<std::uint32_t>(i))]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            // The stratum plus an offset inside it, divided by n: with n = 4 and stratum 2 the
            // coordinate lies in (0.5, 0.75).
            points[i][j] = (static_cast<double>(strata[i]) + OpenUnit(random.NextWord())) /
                           static_cast<double>(n);
        }
    }
    return points;
}

UnitPoints SobolPoints(std::size_t n, std::size_t d) {
    if (d == 0) {
        return UnitPoints(n);
    }
    boost::random::sobol sequence(static_cast<unsigned>(d));
    UnitPoints points(n, std::vector<double>(d));
    constexpr double kScale = 1.0 / 18446744073709551616.0;  // 2^-64
    for (std::vector<double>& point : points) {
        for (double& x : point) {
            // Each call yields one 64-bit integer coordinate, and multiplying by 2^-64 maps it
            // into [0, 1).
            x = static_cast<double>(sequence()) * kScale;
        }
    }
    return points;
}

}  // namespace kelvane::explore
