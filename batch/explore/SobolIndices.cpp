/*
 * Lays out Saltelli's evaluation points and estimates first-order and total Sobol indices with
 * bootstrap percentile intervals. SaltelliPoints fixes the row blocks A, B, AB_1 .. AB_d of n rows
 * each, and PointEstimates indexes the outputs by that same layout, so the outputs must follow it
 * exactly. EstimateSobolIndices takes the estimate from every base row once, then repeats
 * PointEstimates over resampled base rows drawn from a seeded generator, so the same outputs and
 * seed give the same intervals.
 */
#include "SobolIndices.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "Random.h"

namespace kelvane::explore {

namespace {

// Both indices of every parameter for the base rows `rows` (repeats allowed).
std::vector<std::pair<double, double>> PointEstimates(const std::vector<double>& f, std::size_t n,
                                                      std::size_t d,
                                                      const std::vector<std::size_t>& rows) {
    // m counts repeats, so a base row drawn twice in a resample weighs twice.
    const double m = static_cast<double>(rows.size());
    double sum = 0;
    for (const std::size_t j : rows) {
        sum += f[j] + f[n + j];
    }
    // Mean and variance pool the A and B outputs: 2m values in all.
    const double mean = sum / (2 * m);
    double squares = 0;
    for (const std::size_t j : rows) {
        squares += (f[j] - mean) * (f[j] - mean) + (f[n + j] - mean) * (f[n + j] - mean);
    }
    const double variance = squares / (2 * m);
    std::vector<std::pair<double, double>> indices(d);
    // Written as a negated comparison so that a NaN variance is caught along with zero.
    if (!(variance > 0)) {
        indices.assign(d, {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::quiet_NaN()});
        return indices;
    }
    for (std::size_t i = 0; i < d; ++i) {
        // The AB_i block starts after A (rows 0 .. n-1) and B (n .. 2n-1): for i = 0 at 2n, for i
        // = 1 at 3n.
        const std::size_t ab = (2 + i) * n;
        double first = 0;
        double total = 0;
        for (const std::size_t j : rows) {
            const double a = f[j];
            const double b = f[n + j];
            const double mixed = f[ab + j];
            // First order: the mean of f(B)(f(AB_i) - f(A)); total: half the mean of (f(A) -
            // f(AB_i))^2; both divided by the variance.
            first += b * (mixed - a);
            total += (a - mixed) * (a - mixed);
        }
        indices[i] = {first / m / variance, total / (2 * m) / variance};
    }
    return indices;
}

// The value at the given share of the sorted values (the nearest rank).
double Percentile(std::vector<double>& values, double share) {
    // Sorts the caller's vector in place.
    std::sort(values.begin(), values.end());
    // Nearest rank over indices 0 .. size-1: of 1000 values, share 0.025 gives rank 24.975,
    // rounded to index 25, and share 0.975 gives index 974.
    const double rank = share * static_cast<double>(values.size() - 1);
    return values[static_cast<std::size_t>(std::lround(rank))];
}

}  // namespace

UnitPoints SaltelliPoints(std::size_t n, std::size_t d) {
    // One 2d-dimensional sequence is split in halves so A and B come from the same points but vary
    // independently.
    const UnitPoints base = SobolPoints(n, 2 * d);
    UnitPoints points;
    points.reserve(n * (d + 2));
    for (const auto& row : base) {
        points.emplace_back(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(d));
    }
    for (const auto& row : base) {
        points.emplace_back(row.begin() + static_cast<std::ptrdiff_t>(d), row.end());
    }
    for (std::size_t i = 0; i < d; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            // Row j of A with its coordinate i taken from row j of B (points[n + j]).
            std::vector<double> mixed = points[j];
            mixed[i] = points[n + j][i];
            points.push_back(std::move(mixed));
        }
    }
    return points;
}

std::vector<SobolIndex> EstimateSobolIndices(const std::vector<double>& outputs, std::size_t n,
                                             std::size_t d, const BootstrapChoice& bootstrap) {
    if (n < 2 || outputs.size() != n * (d + 2)) {
        throw std::invalid_argument("Sobol indices: need n (d + 2) outputs of n >= 2 base points");
    }
    std::vector<std::size_t> rows(n);
    for (std::size_t j = 0; j < n; ++j) {
        rows[j] = j;
    }
    // The estimate uses every base row once; the same rows vector is then overwritten with draws
    // for each resample.
    const auto estimates = PointEstimates(outputs, n, d, rows);
    std::vector<std::vector<double>> firsts(d), totals(d);
    MersenneRandom random(bootstrap.seed);
    for (std::size_t r = 0; r < bootstrap.resamples; ++r) {
        for (std::size_t& row : rows) {
            // Draws with replacement: each of the n places gets a base row from the generator,
            // with repeats possible.
            row = random.Random(static_cast<std::uint32_t>(n));
        }
        const auto resampled = PointEstimates(outputs, n, d, rows);
        for (std::size_t i = 0; i < d; ++i) {
            firsts[i].push_back(resampled[i].first);
            totals[i].push_back(resampled[i].second);
        }
    }
    // With confidence 0.95 the interval runs from the 2.5th to the 97.5th percentile of the
    // resamples.
    const double tail = (1 - bootstrap.confidence) / 2;
    std::vector<SobolIndex> indices(d);
    for (std::size_t i = 0; i < d; ++i) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Without resamples, or when the full estimate is NaN, the interval is NaN while the value
        // itself is kept.
        const bool exists = !std::isnan(estimates[i].first) && bootstrap.resamples > 0;
        // A resample whose outputs happen not to vary gives NaN: it sorts nowhere, so such
        // resamples are left out of the interval.
        auto finite = [](std::vector<double>& values) {
            std::erase_if(values, [](double v) { return std::isnan(v); });
            return !values.empty();
        };
        IndexEstimate& first = indices[i].first;
        IndexEstimate& total = indices[i].total;
        first.value = estimates[i].first;
        total.value = estimates[i].second;
        // Both lists must keep at least one finite resample, else all four bounds are NaN.
        if (exists && finite(firsts[i]) && finite(totals[i])) {
            first.low = Percentile(firsts[i], tail);
            first.high = Percentile(firsts[i], 1 - tail);
            total.low = Percentile(totals[i], tail);
            total.high = Percentile(totals[i], 1 - tail);
        } else {
            first.low = first.high = total.low = total.high = nan;
        }
    }
    return indices;
}

}  // namespace kelvane::explore
