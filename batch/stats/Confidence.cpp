/*
 * Computes the two-sided critical values for kConfidenceLevel as upper-tail quantiles of Boost's
 * normal and Student's t distributions, at half the probability the interval leaves out.
 */
#include "Confidence.h"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

namespace kelvane::stats {

namespace {
// With a level of 0.95 this is 0.025, each tail taking half of the 5 percent excluded.
constexpr double kTail = (1 - kConfidenceLevel) / 2;
}  // namespace

double NormalCritical() {
    // Depends on nothing, so it is computed once on the first call.
    static const double z =
        boost::math::quantile(boost::math::complement(boost::math::normal_distribution<>(), kTail));
    return z;
}

double StudentCritical(std::int64_t degreesOfFreedom) {
    const boost::math::students_t_distribution<> t(static_cast<double>(degreesOfFreedom));
    return boost::math::quantile(boost::math::complement(t, kTail));
}

}  // namespace kelvane::stats
