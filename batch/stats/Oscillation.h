#pragma once

// The predator–prey cycle of one run: how long it is, how far it swings, and how far the
// sharks trail the fish.

#include <cstdint>
#include <optional>
#include <span>

namespace kelvane::stats {

// The settled cycles a run needs per period for its oscillation to count: a cycle seen fewer
// times is not told apart from a drift or from the counts of a run that stopped cycling.
inline constexpr double kOscillationPeriods = 3;

struct Oscillation {
    // Chronons of one cycle of the fish: the peak of the periodogram of the fish counts with a
    // straight line fitted by least squares taken off (zero-padded to the power of two at or
    // above four times the series, for a finer grid of periods; the Nyquist bin, a period of
    // two chronons, is alternation rather than a cycle and is left out). Nothing for a series
    // without variation around its line, for one shorter than kOscillationPeriods such
    // cycles, and when the peak is at an edge of the bins searched (the longest period the
    // grid holds, or the shortest next to the Nyquist bin): a series that drifts, or the
    // few counts left after one species died out, peaks there without cycling.
    std::optional<double> period;
    // The fish counts' mean peak-to-trough swing: the series cut into consecutive windows of
    // the period rounded to whole chronons, the mean over the full windows of maximum minus
    // minimum. Present with the period.
    std::optional<double> amplitude;
    // Chronons by which the sharks' cycle trails the fish's (negative: leads): the shift m with
    // |m| <= period / 2 that maximises the cross-correlation sum over t of
    // fish(t) * sharks(t + m) of the two series with their lines taken off. Present with the
    // period unless the sharks do not vary around their line.
    std::optional<std::int32_t> lag;
};

// The oscillation of the given counts, one per cycle, of equal length.
Oscillation AnalyseOscillation(std::span<const std::int32_t> fish,
                               std::span<const std::int32_t> sharks);

}  // namespace kelvane::stats
