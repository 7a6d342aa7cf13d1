#pragma once

// The one confidence level of every interval the statistics give, and the two-sided critical
// values that go with it.

#include <cstdint>

namespace kelvane::stats {

inline constexpr double kConfidenceLevel = 0.95;

// z with P(|Z| <= z) = kConfidenceLevel for a standard normal Z (1.959963984540054).
double NormalCritical();

// t with P(|T| <= t) = kConfidenceLevel for Student's T with the given degrees of freedom
// (at least 1).
double StudentCritical(std::int64_t degreesOfFreedom);

}  // namespace kelvane::stats
