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

}  // namespace kelvane::stats
