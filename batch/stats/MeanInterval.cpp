#include "MeanInterval.h"

#include <cmath>

#include "Confidence.h"

namespace kelvane::stats {

void Moments::Add(double value) {
    ++count_;
    const double delta = value - mean_;
    mean_ += delta / static_cast<double>(count_);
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

}  // namespace kelvane::stats
