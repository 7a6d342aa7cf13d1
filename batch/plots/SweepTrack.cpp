#include "SweepTrack.h"

#include <algorithm>

namespace kelvane {

CarriedMean::CarriedMean(std::size_t resolution)
    : resolution_(std::max<std::size_t>(resolution, 1)) {}

void CarriedMean::Add(std::int64_t index, const CycleCounts& counts) {
    while (index / width_ >= static_cast<std::int64_t>(2 * resolution_)) {
        const std::size_t merged = (sums_.size() + 1) / 2;
        for (std::size_t i = 0; i < merged; ++i) {
            Sums pair = sums_[2 * i];
            if (2 * i + 1 < sums_.size()) {
                pair.fish += sums_[2 * i + 1].fish;
                pair.sharks += sums_[2 * i + 1].sharks;
            }
            sums_[i] = pair;
        }
        sums_.resize(merged);
        width_ *= 2;
    }
    const auto bucket = static_cast<std::size_t>(index / width_);
    if (bucket >= sums_.size()) {
        sums_.resize(bucket + 1);
    }
    sums_[bucket].fish += counts.fish;
    sums_[bucket].sharks += counts.sharks;
}

void CarriedMean::EndRun(std::int64_t cycles, const CycleCounts& last) {
    ends_.push_back({cycles, last.fish, last.sharks});
}

std::vector<CarriedMean::Point> CarriedMean::Means(std::int64_t horizon) const {
    std::vector<Point> points;
    if (ends_.empty()) {
        return points;
    }
    for (const Ending& e : ends_) {
        horizon = std::max(horizon, e.cycles);
    }
    // Widen the buckets (by whole powers of two, so stored buckets merge) until the
    // horizon fits the resolution.
    std::int64_t width = width_;
    while ((horizon + width - 1) / width > static_cast<std::int64_t>(2 * resolution_)) {
        width *= 2;
    }
    const std::int64_t factor = width / width_;
    const auto runs = static_cast<double>(ends_.size());
    for (std::int64_t first = 0; first < horizon; first += width) {
        const std::int64_t end = std::min(first + width, horizon);
        double fish = 0;
        double sharks = 0;
        const std::int64_t stored = first / width_;
        for (std::int64_t k = stored;
             k < stored + factor && k < static_cast<std::int64_t>(sums_.size()); ++k) {
            fish += static_cast<double>(sums_[static_cast<std::size_t>(k)].fish);
            sharks += static_cast<double>(sums_[static_cast<std::size_t>(k)].sharks);
        }
        for (const Ending& e : ends_) {
            const std::int64_t carried = end - std::max(first, std::min(e.cycles, end));
            fish += static_cast<double>(carried) * e.fish;
            sharks += static_cast<double>(carried) * e.sharks;
        }
        const auto cycles = static_cast<double>(end - first) * runs;
        points.push_back({first, end, fish / cycles, sharks / cycles});
    }
    return points;
}

double CombinationTrack::Coexisting() const {
    return runs == 0 ? 0 : static_cast<double>(Ended(RunEnd::RanOut)) / static_cast<double>(runs);
}

std::optional<double> CombinationTrack::FishMean() const {
    if (fishMeanRuns == 0) {
        return std::nullopt;
    }
    return fishMeanSum / static_cast<double>(fishMeanRuns);
}

std::optional<double> CombinationTrack::SharksMean() const {
    if (sharksMeanRuns == 0) {
        return std::nullopt;
    }
    return sharksMeanSum / static_cast<double>(sharksMeanRuns);
}

std::string CombinationTrack::OutcomeText() const {
    std::string text = std::to_string(runs) + (runs == 1 ? " run" : " runs");
    std::string events;
    for (const RunEnd end : {RunEnd::FishExtinct, RunEnd::FieldFullOfFish, RunEnd::SharksExtinct}) {
        if (Ended(end) > 0) {
            events +=
                (events.empty() ? "" : ", ") + std::to_string(Ended(end)) + " " + RunEndText(end);
        }
    }
    return text + ": " + (events.empty() ? "no extinction" : events);
}

}  // namespace kelvane
