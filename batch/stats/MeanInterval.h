#pragma once

// The mean of values over runs, with their spread and the interval of the mean.

#include <cstdint>
#include <optional>

namespace kelvane::stats {

// Count, mean and sum of squared deviations of a stream of values, updated one value at a
// time (Welford's method: no cancellation when the values are large and close together).
class Moments {
public:
    void Add(double value);

    std::int64_t Count() const { return count_; }
    // 0 without values.
    double Mean() const { return mean_; }
    // The sample standard deviation (divisor count - 1); 0 with fewer than 2 values.
    double SampleSd() const;

private:
    std::int64_t count_ = 0;
    double mean_ = 0;
    double squares_ = 0;
};

struct MeanEstimate {
    double mean = 0;
    double sd = 0;  // sample standard deviation of the values
    double low = 0;
    double high = 0;
};

// Mean, standard deviation and the Student-t interval of the mean at kConfidenceLevel
// (mean -/+ t(n - 1) * sd / sqrt(n)); nothing with fewer than 2 values, where neither the
// spread nor the interval exists.
std::optional<MeanEstimate> StudentInterval(const Moments& values);

// The pooled mean of values that runs showed in unequal numbers: each run adds the sum of
// its values and how many it showed, and the mean is total over count, every value
// weighing the same (the mean over the runs still going, where some stopped early).
class PooledMoments {
public:
    // A run's `count` values summing to `sum`; a run with no values adds nothing.
    void Add(double sum, std::int64_t count);

    std::int64_t Runs() const { return runs_; }
    // 0 without values.
    double Mean() const;
    // sum over runs of (sum_r - Mean() * count_r)^2: the runs' deviations from the mean.
    double Deviations() const;
    double Count() const { return static_cast<double>(count_); }

private:
    std::int64_t runs_ = 0;
    std::int64_t count_ = 0;
    double sum_ = 0;
    // Moments about the first run's mean, which keeps large close values from cancelling.
    double shift_ = 0;
    double shiftedSquares_ = 0;  // sum (sum_r - shift * count_r)^2
    double shiftedCross_ = 0;    // sum (sum_r - shift * count_r) * count_r
    double countSquares_ = 0;    // sum count_r^2
};

// The interval of a pooled mean at kConfidenceLevel, each run one sampled cluster: the
// ratio estimator's variance n / (n - 1) * Deviations() / Count()^2, with Student's t at
// n - 1 degrees of freedom for n runs. `sd` is the runs' spread that gives it as
// mean -/+ t * sd / sqrt(n). Where every run showed as many values it is StudentInterval of
// the runs' means. Nothing with fewer than 2 runs.
std::optional<MeanEstimate> PooledInterval(const PooledMoments& runs);

}  // namespace kelvane::stats
