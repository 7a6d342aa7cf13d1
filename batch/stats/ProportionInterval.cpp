#include "ProportionInterval.h"

#include <algorithm>
#include <cmath>

#include "Confidence.h"

namespace kelvane::stats {

Interval WilsonInterval(std::int64_t events, std::int64_t trials) {
    const double n = static_cast<double>(trials);
    const double p = static_cast<double>(events) / n;
    const double z = NormalCritical();
    const double z2 = z * z;
    const double denominator = 1 + z2 / n;
    const double centre = (p + z2 / (2 * n)) / denominator;
    const double half = z * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / denominator;
    // At the ends the formula meets 0 or 1 only up to rounding; the exact value is known.
    return {events == 0 ? 0.0 : std::max(0.0, centre - half),
            events == trials ? 1.0 : std::min(1.0, centre + half)};
}

}  // namespace kelvane::stats
