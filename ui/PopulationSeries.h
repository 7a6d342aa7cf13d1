#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvane {

// The counts shown for one chronon, as the run's log keeps them.
struct ChrononCounts {
    std::uint16_t fish = 0;
    std::uint16_t sharks = 0;
};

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
//
// Beside the spans it logs the exact counts of every chronon from chronon 1 (four bytes
// each), for the table of the run and the view of its latest chronons; the log stops
// growing at `logLimit` chronons, so that a run of days cannot fill the memory.
class PopulationSeries {
public:
    static constexpr std::size_t LogLimit = std::size_t{1} << 24;  // 64 MiB of counts

    explicit PopulationSeries(std::size_t capacity = 1024, std::size_t logLimit = LogLimit);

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
    // The exact counts of chronons 1, 2, ... (at most the log limit of them); empty when the
    // series did not start at chronon 1.
    const std::vector<ChrononCounts>& Log() const { return log_; }
    // Grows with every change, so that a view can tell whether it shows the latest state.
    std::uint64_t Revision() const { return revision_; }

private:
    void MergeNeighbours();
    void AddToLog(std::int32_t chronon, std::int32_t fish, std::int32_t sharks);

    std::size_t capacity_;
    std::size_t logLimit_;
    std::vector<ChrononCounts> log_;
    std::vector<PopulationSpan> spans_;
    std::int32_t spanWidth_ = 1;
    std::int32_t fishPeak_ = 0;
    std::int32_t sharkPeak_ = 0;
    std::uint64_t revision_ = 0;
};

}  // namespace kelvane
