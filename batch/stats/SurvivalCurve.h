#pragma once

// The Kaplan–Meier estimate of how long something lasts, from runs of which some saw the
// event and the others were cut off (censored) before it.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace kelvane::stats {

// Kaplan–Meier survival over chronons. Space grows with the distinct times added, at most the
// runs' horizon, whatever the number of runs.
class SurvivalCurve {
public:
    // A run in which the event happened at `time` (event) or that was last seen without it at
    // `time` (censored).
    void Add(std::int32_t time, bool event);

    // The curve just after each time at which an event happened, in time order.
    struct Step {
        std::int32_t time = 0;
        std::int64_t atRisk = 0;  // runs neither ended nor censored before `time`
        std::int64_t events = 0;
        double survival = 1;
        // Greenwood's standard error of `survival`; NaN where it is not defined (survival 0).
        double standardError = 0;
    };
    std::vector<Step> Steps() const;

    // Runs censored at each time (for the marks on a plot), in time order.
    std::vector<std::pair<std::int32_t, std::int64_t>> Censored() const;

    std::int64_t Runs() const { return runs_; }
    std::int64_t Events() const { return events_; }

    // The median survival: the first event time at which the curve falls to one half or below;
    // nothing when it stays above.
    std::optional<std::int32_t> Median() const;

    // The interval of the median at kConfidenceLevel by Brookmeyer and Crowley's method with
    // the complementary log-log transform: the event times t at which the test of
    // S(t) = 1/2 is not rejected, |log(-log S(t)) - log(log 2)| <= z * se(log(-log S(t))) with
    // the delta-method error from Greenwood's formula. `low` is the first such time; `high`
    // the event time after the last one, nothing when that last one is the final event time
    // (the interval is open above: the data cannot bound it). Both nothing when no time passes.
    struct MedianInterval {
        std::optional<std::int32_t> low;
        std::optional<std::int32_t> high;
    };
    MedianInterval MedianLimits() const;

private:
    struct Count {
        std::int64_t events = 0;
        std::int64_t censored = 0;
    };
    std::map<std::int32_t, Count> times_;
    std::int64_t runs_ = 0;
    std::int64_t events_ = 0;
};

}  // namespace kelvane::stats
