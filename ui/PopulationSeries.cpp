#include "PopulationSeries.h"

#include <algorithm>
#include <limits>

#include "Grid.h"

namespace kelvane {

namespace {

void Include(PopulationSpan& span, std::int32_t fish, std::int32_t sharks) {
    span.fishLowest = std::min(span.fishLowest, fish);
    span.fishHighest = std::max(span.fishHighest, fish);
    span.sharksLowest = std::min(span.sharksLowest, sharks);
    span.sharksHighest = std::max(span.sharksHighest, sharks);
    span.fishLast = fish;
    span.sharksLast = sharks;
}

}  // namespace

static_assert(MaxFieldSize * MaxFieldSize <= std::numeric_limits<std::uint16_t>::max(),
              "a count of the log fits in two bytes");

// At least two spans, so that merging always frees one.
PopulationSeries::PopulationSeries(std::size_t capacity, std::size_t logLimit)
    : capacity_(std::max<std::size_t>(capacity, 2)), logLimit_(logLimit) {
    spans_.reserve(capacity_);
}

void PopulationSeries::Record(std::int32_t chronon, std::int32_t fish, std::int32_t sharks) {
    ++revision_;
    // A series of one chronon shown again is replaced: a new population placed at chronon
    // 1 while chronon 1 was shown has other counts.
    const bool restart =
        !spans_.empty() &&
        (chronon < spans_.back().lastChronon ||
         (chronon == spans_.back().lastChronon && spans_.size() == 1 && spans_[0].chronons == 1));
    if (restart) {
        log_.clear();
        spans_.clear();
        spanWidth_ = 1;
        fishPeak_ = 0;
        sharkPeak_ = 0;
    }
    fishPeak_ = std::max(fishPeak_, fish);
    sharkPeak_ = std::max(sharkPeak_, sharks);
    AddToLog(chronon, fish, sharks);
    if (!spans_.empty() && chronon == spans_.back().lastChronon) {  // the same state again
        Include(spans_.back(), fish, sharks);
        return;
    }
    if (spans_.size() == capacity_ && spans_.back().chronons == spanWidth_) {
        MergeNeighbours();  // frees half of the spans
    }
    if (!spans_.empty() && spans_.back().chronons < spanWidth_) {
        PopulationSpan& span = spans_.back();
        span.lastChronon = chronon;
        ++span.chronons;
        Include(span, fish, sharks);
        return;
    }
    spans_.push_back({chronon, chronon, 1, fish, fish, fish, sharks, sharks, sharks});
}

// Chronon c is entry c - 1; the same chronon again replaces its counts. A log that does not
// start at chronon 1 or skips a chronon is no run from its start: it is not kept. A full
// log keeps its chronons and takes no more.
void PopulationSeries::AddToLog(std::int32_t chronon, std::int32_t fish, std::int32_t sharks) {
    const ChrononCounts counts{static_cast<std::uint16_t>(std::clamp(fish, 0, 65535)),
                               static_cast<std::uint16_t>(std::clamp(sharks, 0, 65535))};
    const auto logged = static_cast<std::int64_t>(log_.size());
    const bool full = log_.size() >= logLimit_;
    if (chronon >= 1 && chronon == logged) {
        log_.back() = counts;
    } else if (chronon == logged + 1 && !full) {
        log_.push_back(counts);
    } else if (!(full && chronon > logged)) {
        log_.clear();
    }
}

void PopulationSeries::MergeNeighbours() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < spans_.size(); i += 2, ++kept) {
        PopulationSpan merged = spans_[i];
        if (i + 1 < spans_.size()) {
            const PopulationSpan& next = spans_[i + 1];
            merged.lastChronon = next.lastChronon;
            merged.chronons += next.chronons;
            merged.fishLowest = std::min(merged.fishLowest, next.fishLowest);
            merged.fishHighest = std::max(merged.fishHighest, next.fishHighest);
            merged.sharksLowest = std::min(merged.sharksLowest, next.sharksLowest);
            merged.sharksHighest = std::max(merged.sharksHighest, next.sharksHighest);
            merged.fishLast = next.fishLast;
            merged.sharksLast = next.sharksLast;
        }
        spans_[kept] = merged;
    }
    spans_.resize(kept);
    spanWidth_ *= 2;
}

}  // namespace kelvane
