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

    // The median survival as R's survival package gives it (quantile.survfit of survfit):
    // the first time the curve falls to one half or below; where it stays at one half
    // exactly, the midpoint of that time and the next time it falls (or the last time seen,
    // when it never falls again). Nothing when the curve stays above one half.
    std::optional<double> Median() const;

    // The interval of the median at kConfidenceLevel as R's survfit gives it with
    // conf.type = "log-log" (Brookmeyer and Crowley's method): the times at which the lower
    // and the upper band of the curve reach one half, by the median's rule. A band at time t
    // is exp(-exp(log(-log S) -+ z se / log S)) with se Greenwood's error of log S; it is
    // undefined where S is 1 or 0, so that `high` is nothing when the upper band stays above
    // one half until the curve ends, as when every run but the last died out. Tied times
    // give a degenerate interval rather than none: fifty runs with fish extinct at
    // 14 ... 19 give 16 to 16 where the curve jumps over one half at 16.
    struct MedianInterval {
        std::optional<double> low;
        std::optional<double> high;
    };
    MedianInterval MedianLimits() const;

private:
    // The curve at every distinct time, of events or of censored runs (`events` 0 at the
    // latter), as R's survfit lists it.
    std::vector<Step> AtEveryTime() const;

    struct Count {
        std::int64_t events = 0;
        std::int64_t censored = 0;
    };
    std::map<std::int32_t, Count> times_;
    std::int64_t runs_ = 0;
    std::int64_t events_ = 0;
};

}  // namespace kelvane::stats
