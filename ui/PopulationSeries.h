#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvane {

// A stretch of consecutive chronons of one run with the range of their counts and the
// counts of the last of them.
struct PopulationSpan {
    std::int32_t firstChronon = 0;
    std::int32_t lastChronon = 0;
    std::int32_t chronons = 0;  // recorded in this span
    std::int32_t fishLowest = 0, fishHighest = 0, fishLast = 0;
    std::int32_t sharksLowest = 0, sharksHighest = 0, sharksLast = 0;
};

// The fish and shark counts of the current run, chronon by chronon, for the population
// graph; plain C++ so that it is tested without a screen. Its memory is bounded whatever
// the length of the run: it holds at most `capacity` spans, and when they are all in use
// every two neighbours merge into one, so a span then covers twice as many chronons. A
// span keeps its lowest and highest counts, so no extreme of the run is lost.
class PopulationSeries {
public:
    explicit PopulationSeries(std::size_t capacity = 1024);

    // Records the counts shown for a chronon. A chronon after the last one recorded is
    // added; the last one again (a repaint of the same state) merges into it; an earlier
    // one (a new population or an emptied field, both at chronon 1) starts the series
    // again, and so does chronon 1 shown again while it is all the series holds.
    void Record(std::int32_t chronon, std::int32_t fish, std::int32_t sharks);

    const std::vector<PopulationSpan>& Spans() const { return spans_; }
    bool Empty() const { return spans_.empty(); }
    // Chronons a full span covers: 1 until the capacity is first reached, then 2, 4, ...
    std::int32_t SpanWidth() const { return spanWidth_; }
    // The highest counts of the run so far (0 when empty).
    std::int32_t FishPeak() const { return fishPeak_; }
    std::int32_t SharkPeak() const { return sharkPeak_; }
    // Grows with every change, so that a view can tell whether it shows the latest state.
    std::uint64_t Revision() const { return revision_; }

private:
    void MergeNeighbours();

    std::size_t capacity_;
    std::vector<PopulationSpan> spans_;
    std::int32_t spanWidth_ = 1;
    std::int32_t fishPeak_ = 0;
    std::int32_t sharkPeak_ = 0;
    std::uint64_t revision_ = 0;
};

}  // namespace kelvane
