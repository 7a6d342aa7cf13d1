#include "ReplicateStop.h"

#include "ProportionInterval.h"

namespace kelvane::explore {

bool StopsAfter(const ReplicateStop& rule, std::int64_t events, std::int64_t runs) {
    if (runs >= rule.cap) {
        return true;
    }
    if (runs <= 0 || runs % rule.batch != 0) {
        return false;
    }
    const stats::Interval interval = stats::WilsonInterval(events, runs);
    return interval.high - interval.low < rule.width;
}

std::int64_t RunsTaken(const ReplicateStop& rule, const std::vector<bool>& outcomes) {
    std::int64_t events = 0;
    std::int64_t runs = 0;
    for (const bool happened : outcomes) {
        events += happened ? 1 : 0;
        ++runs;
        if (StopsAfter(rule, events, runs)) {
            break;
        }
    }
    return runs;
}

}  // namespace kelvane::explore
