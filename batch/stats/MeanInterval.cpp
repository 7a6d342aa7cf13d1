/*
 * Accumulates running moments and turns them into Student-t intervals of the mean through
 * StudentCritical. Moments takes one value at a time, and PooledMoments takes one run's sum and
 * count at a time. Both only grow, so the interval functions read them once every value or run is
 * in.
 */
#include "MeanInterval.h"

#include <algorithm>
#include <cmath>

#include "Confidence.h"

namespace kelvane::stats {

void Moments::Add(double value) {
    ++count_;
    const double delta = value - mean_;
    mean_ += delta / static_cast<double>(count_);
    // Multiplies by the old and the new deviation: values 2 then 4 give mean 3 and squares 2*(4-3)
    // = 2, so SampleSd is sqrt(2/1).
    squares_ += delta * (value - mean_);
}

double Moments::SampleSd() const {
    return count_ < 2 ? 0 : std::sqrt(squares_ / static_cast<double>(count_ - 1));
}

std::optional<MeanEstimate> StudentInterval(const Moments& values) {
    if (values.Count() < 2) {
        return std::nullopt;
    }
    const double sd = values.SampleSd();
    const double half =
        StudentCritical(values.Count() - 1) * sd / std::sqrt(static_cast<double>(values.Count()));
    return MeanEstimate{values.Mean(), sd, values.Mean() - half, values.Mean() + half};
}

void PooledMoments::Add(double sum, std::int64_t count) {
    if (count <= 0) {
        return;
    }
    const auto n = static_cast<double>(count);
    if (runs_ == 0) {
        // The first non-empty run's mean becomes the fixed shift, and every later run is measured
        // about it.
        shift_ = sum / n;
    }
    ++runs_;
    count_ += count;
    sum_ += sum;
    const double shifted = sum - shift_ * n;
    shiftedSquares_ += shifted * shifted;
    shiftedCross_ += shifted * n;
    countSquares_ += n * n;
}

double PooledMoments::Mean() const {
    return count_ == 0 ? 0 : sum_ / static_cast<double>(count_);
}

double PooledMoments::Deviations() const {
    // Rewrites sum (s_r - Mean*c_r)^2 as sum (d_r - delta*c_r)^2, with d_r the shifted sum. The
    // max keeps rounding from giving a slightly negative result.
    const double delta = Mean() - shift_;
    return std::max(0.0,
                    shiftedSquares_ - 2 * delta * shiftedCross_ + delta * delta * countSquares_);
}

std::optional<MeanEstimate> PooledInterval(const PooledMoments& runs) {
    if (runs.Runs() < 2) {
        return std::nullopt;
    }
    const auto n = static_cast<double>(runs.Runs());
    // The ratio estimator's standard error sqrt(n/(n-1)*D)/Count, times sqrt(n), so that the
    // half-width below divides it back out.
    const double sd = n * std::sqrt(runs.Deviations() / (n - 1)) / runs.Count();
    const double half = StudentCritical(runs.Runs() - 1) * sd / std::sqrt(n);
    return MeanEstimate{runs.Mean(), sd, runs.Mean() - half, runs.Mean() + half};
}

}  // namespace kelvane::stats
