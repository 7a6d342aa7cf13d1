#include "SurvivalCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Confidence.h"

namespace kelvane::stats {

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

namespace {

// A curve of the form R's quantile.survfit searches: the distinct times (of events and of
// censored runs) and, at each, one minus the curve (or one minus a band) just after it, NaN
// where undefined.
struct Rising {
    std::vector<double> times;
    std::vector<double> values;
};

// The time at which `curve` reaches one half, as findq in R's survival package finds it:
// with the point (0, 0) in front, values equal to an earlier one dropped, the point of least
// value at or above one half (less a tolerance of sqrt(machine epsilon)) and the one above
// it (plus the tolerance) averaged; at one half exactly on the last point, that point and
// the last time averaged.
std::optional<double> HalfTime(const Rising& curve) {
    constexpr double kHalf = 0.5;
    const double tolerance = std::sqrt(std::numeric_limits<double>::epsilon());
    std::vector<double> times = {0};
    std::vector<double> values = {0};
    bool sawUndefined = false;
    for (std::size_t k = 0; k < curve.values.size(); ++k) {
        const double value = curve.values[k];
        const bool undefined = std::isnan(value);
        // R's duplicated(): one NaN stays, as does one of each value.
        const bool seen = undefined
                              ? sawUndefined
                              : std::find(values.begin(), values.end(), value) != values.end();
        sawUndefined = sawUndefined || undefined;
        if (!seen) {
            times.push_back(curve.times[k]);
            values.push_back(value);
        }
    }
    double largest = 0;
    for (const double value : values) {
        largest = std::isnan(value) ? largest : std::max(largest, value);
    }
    if (largest < kHalf) {
        return std::nullopt;
    }
    // approx(values -+ tolerance, index, 0.5, "constant", f = 1): the index of the least
    // defined value at or above one half once shifted.
    auto least = [&](double shift) -> std::optional<std::size_t> {
        std::optional<std::size_t> found;
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (!std::isnan(values[k]) && values[k] + shift >= kHalf &&
                (!found || values[k] < values[*found])) {
                found = k;
            }
        }
        return found;
    };
    const std::optional<std::size_t> first = least(tolerance);
    const std::optional<std::size_t> past = least(-tolerance);
    if (!std::isnan(values.back()) && std::abs(kHalf - values.back()) < tolerance && first) {
        return (times[*first] + curve.times.back()) / 2;
    }
    if (!first || !past) {
        return std::nullopt;
    }
    return (times[*first] + times[*past]) / 2;
}

}  // namespace

std::vector<SurvivalCurve::Step> SurvivalCurve::AtEveryTime() const {
    const std::vector<Step> steps = Steps();
    std::vector<Step> curve;
    std::size_t next = 0;
    Step last{0, runs_, 0, 1, std::numeric_limits<double>::quiet_NaN()};
    for (const auto& [time, count] : times_) {
        if (next < steps.size() && steps[next].time == time) {
            last = steps[next++];
        } else {
            last.time = time;
            last.events = 0;
        }
        curve.push_back(last);
    }
    return curve;
}

std::optional<double> SurvivalCurve::Median() const {
    Rising curve;
    for (const Step& step : AtEveryTime()) {
        curve.times.push_back(step.time);
        curve.values.push_back(1 - step.survival);
    }
    return HalfTime(curve);
}

SurvivalCurve::MedianInterval SurvivalCurve::MedianLimits() const {
    const double z = NormalCritical();
    const double undefined = std::numeric_limits<double>::quiet_NaN();
    Rising lower, upper;  // one minus the lower and the upper band
    for (const Step& step : AtEveryTime()) {
        const double s = step.survival;
        const double error = step.standardError / s;  // Greenwood's error of log S
        double low = undefined;
        double high = undefined;
        if (s > 0 && s < 1 && !std::isnan(error)) {
            const double logSurvival = std::log(s);
            const double centre = std::log(-logSurvival);
            const double a = std::exp(-std::exp(centre + z * error / logSurvival));
            const double b = std::exp(-std::exp(centre - z * error / logSurvival));
            low = std::min(a, b);
            high = std::max(a, b);
        }
        lower.times.push_back(step.time);
        lower.values.push_back(1 - low);
        upper.times.push_back(step.time);
        upper.values.push_back(1 - high);
    }
    return {HalfTime(lower), HalfTime(upper)};
}

}  // namespace kelvane::stats
