/*
 * Groups runs by their parameter vector and folds each finished run into its combination's counts,
 * moments and survival curve. BeginRun finds or appends the combination and resets the per-run
 * buffers. Cycle buffers the counts after the settling cycles. EndRun analyses the buffered
 * counts' oscillation, updates the combination and clears the current pointer, so each run's calls
 * must come in that order.
 */
#include "ReplicateStatistics.h"

#include <stdexcept>

#include "Oscillation.h"

namespace kelvane::stats {

ReplicateStatistics::ReplicateStatistics(std::int64_t settlingCycles)
    : settlingCycles_(settlingCycles) {}

void ReplicateStatistics::BeginRun(const std::vector<std::int32_t>& parameters) {
    // try_emplace adds the next index only for unseen parameters, so each combination's position
    // follows the order of its first run.
    const auto [found, added] = index_.try_emplace(parameters, combinations_.size());
    if (added) {
        combinations_.push_back({});
        combinations_.back().parameters = parameters;
    }
    // Taken after any push_back, so this pointer into combinations_ stays valid until the next
    // BeginRun.
    current_ = &combinations_[found->second];
    cycles_ = 0;
    fish_.clear();
    sharks_.clear();
}

const CombinationStatistics* ReplicateStatistics::Find(
    const std::vector<std::int32_t>& parameters) const {
    const auto found = index_.find(parameters);
    return found == index_.end() ? nullptr : &combinations_[found->second];
}

void ReplicateStatistics::Cycle(std::int32_t fish, std::int32_t sharks) {
    // With settlingCycles 10, the 11th cycle is the first one kept.
    if (++cycles_ > settlingCycles_) {
        fish_.push_back(fish);
        sharks_.push_back(sharks);
    }
}

void ReplicateStatistics::EndRun(const RunEnding& ending) {
    if (current_ == nullptr) {
        throw std::logic_error("ReplicateStatistics::EndRun without BeginRun");
    }
    CombinationStatistics& c = *current_;
    ++c.runs;
    ++c.events[static_cast<std::size_t>(ending.event)];
    // Only runs that ran out without an event go into the coexisting moments.
    const bool coexisted = ending.event == RunEvent::RanOut;
    if (ending.fishMean) {
        c.fishMean.Add(*ending.fishMean);
        if (coexisted) {
            c.coexisting.fishMean.Add(*ending.fishMean);
        }
    }
    if (ending.sharksMean) {
        c.sharksMean.Add(*ending.sharksMean);
        if (coexisted) {
            c.coexisting.sharksMean.Add(*ending.sharksMean);
        }
    }
    const bool extinct = ending.event == RunEvent::FishExtinct;
    // A run whose fish died out is an event at that chronon; any other run is censored at its last
    // chronon.
    c.fishSurvival.Add(extinct ? ending.eventChronon : ending.lastChronon, extinct);
    const Oscillation oscillation = AnalyseOscillation(fish_, sharks_);
    if (oscillation.period) {
        c.period.Add(*oscillation.period);
        // The amplitude is present whenever the period is.
        c.amplitude.Add(*oscillation.amplitude);
        if (coexisted) {
            c.coexisting.period.Add(*oscillation.period);
            c.coexisting.amplitude.Add(*oscillation.amplitude);
        }
    }
    if (oscillation.lag) {
        // The lag has no coexisting counterpart.
        c.lag.Add(*oscillation.lag);
    }
    // Clearing it makes a second EndRun without a BeginRun throw.
    current_ = nullptr;
}

}  // namespace kelvane::stats
