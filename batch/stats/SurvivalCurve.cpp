#include "SurvivalCurve.h"

#include <cmath>
#include <limits>

#include "Confidence.h"

namespace kelvane::stats {

namespace {
// A product such as 3/4 * 2/3 lands a hair off 1/2; that is still one half.
constexpr double kHalfTolerance = 1e-12;
}  // namespace

void SurvivalCurve::Add(std::int32_t time, bool event) {
    Count& count = times_[time];
    ++runs_;
    if (event) {
        ++count.events;
        ++events_;
    } else {
        ++count.censored;
    }
}

std::vector<SurvivalCurve::Step> SurvivalCurve::Steps() const {
    std::vector<Step> steps;
    std::int64_t atRisk = runs_;
    double survival = 1;
    double greenwood = 0;  // sum of d / (n (n - d))
    for (const auto& [time, count] : times_) {
        if (count.events > 0) {
            const auto n = static_cast<double>(atRisk);
            const auto d = static_cast<double>(count.events);
            survival *= 1 - d / n;
            double error = std::numeric_limits<double>::quiet_NaN();
            if (count.events < atRisk) {
                greenwood += d / (n * (n - d));
                error = survival * std::sqrt(greenwood);
            } else {
                survival = 0;
                greenwood = std::numeric_limits<double>::quiet_NaN();
            }
            steps.push_back({time, atRisk, count.events, survival, error});
        }
        atRisk -= count.events + count.censored;
    }
    return steps;
}

std::vector<std::pair<std::int32_t, std::int64_t>> SurvivalCurve::Censored() const {
    std::vector<std::pair<std::int32_t, std::int64_t>> marks;
    for (const auto& [time, count] : times_) {
        if (count.censored > 0) {
            marks.emplace_back(time, count.censored);
        }
    }
    return marks;
}

std::optional<std::int32_t> SurvivalCurve::Median() const {
    for (const Step& step : Steps()) {
        if (step.survival <= 0.5 + kHalfTolerance) {
            return step.time;
        }
    }
    return std::nullopt;
}

SurvivalCurve::MedianInterval SurvivalCurve::MedianLimits() const {
    const std::vector<Step> steps = Steps();
    const double z = NormalCritical();
    const double target = std::log(-std::log(0.5));
    std::optional<std::size_t> first, last;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const double s = steps[k].survival;
        const double se = steps[k].standardError;
        // Survival 0 or 1 and an undefined error carry no test: log(-log S) is not finite.
        if (!(s > 0 && s < 1 && se > 0)) {
            continue;
        }
        const double logMinusLog = std::log(-std::log(s));
        const double slope = -1 / (s * std::log(s));  // d log(-log S) / dS
        if (std::abs(logMinusLog - target) <= z * slope * se) {
            first = first.value_or(k);
            last = k;
        }
    }
    MedianInterval interval;
    if (first) {
        interval.low = steps[*first].time;
        if (*last + 1 < steps.size()) {
            interval.high = steps[*last + 1].time;
        }
    }
    return interval;
}

}  // namespace kelvane::stats
