#pragma once

// Variance-based sensitivity: Saltelli's sampling scheme and the first-order (Saltelli 2010)
// and total (Jansen 1999) estimators, with percentile bootstrap intervals.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "UnitSample.h"

namespace kelvane::explore {

// The points at which a model is evaluated for the indices of `d` parameters from `n` base
// points: from the first n points of the 2d-dimensional Sobol sequence, A (its first d
// coordinates) and B (its last d), then for each parameter i the matrix AB_i (A with column i
// from B). Rows in blocks: A, B, AB_1, ..., AB_d; n (d + 2) rows in all.
UnitPoints SaltelliPoints(std::size_t n, std::size_t d);

struct IndexEstimate {
    double value = 0;
    double low = 0;  // the bootstrap percentile interval
    double high = 0;
};

struct SobolIndex {
    IndexEstimate first;  // S_i: the share of the variance parameter i explains alone
    IndexEstimate total;  // ST_i: with all its interactions
};

struct BootstrapChoice {
    std::size_t resamples = 1000;
    double confidence = 0.95;
    std::uint32_t seed = 1;  // the resamples' draws: the same intervals for the same outputs
};

// The indices of the d parameters from the model's outputs at SaltelliPoints(n, d), in that
// order (outputs.size() == n (d + 2), n >= 2). Every resample draws n base rows with
// replacement and takes each with its A, B and AB_i rows. Where the outputs of A and B do not
// vary, no index exists: every value is NaN.
std::vector<SobolIndex> EstimateSobolIndices(const std::vector<double>& outputs, std::size_t n,
                                             std::size_t d, const BootstrapChoice& bootstrap = {});

}  // namespace kelvane::explore
