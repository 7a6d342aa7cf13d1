#pragma once

// The interval of a probability estimated from how often an event happened in independent
// runs.

#include <cstdint>

namespace kelvane::stats {

struct Interval {
    double low = 0;
    double high = 0;
};

// The Wilson score interval at kConfidenceLevel for `events` out of `trials` (trials >= 1,
// 0 <= events <= trials). Unlike the plain normal interval it stays inside 0 .. 1 and is not
// empty at 0 or all events: 0 of n gives low exactly 0, n of n high exactly 1.
Interval WilsonInterval(std::int64_t events, std::int64_t trials);

}  // namespace kelvane::stats
