#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace kelvane {

// How far the work is.
struct Progress {
    std::int64_t runsDone = 0;          // delivered runs, those kept from earlier included
    std::int64_t totalRuns = 0;         // of this shard
    std::int64_t cyclesComputed = 0;    // by this process, finished or not
    std::int64_t cyclesOfRunsDone = 0;  // the part of cyclesComputed in delivered runs
};

// The one-line progress report on a terminal: runs done of the total, cycles per second
// and a bound on the time left, rewritten in place a few times a second. A disabled line
// writes nothing at all, so it can be called unconditionally.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    ProgressLine(std::ostream& out, bool enabled, std::int64_t cyclesPerRun, unsigned threads);

    // Rewrites the line when a quarter second has passed since the last time.
    void Update(const Progress& progress);
    // Writes the final line and ends it.
    void Finish(const Progress& progress);
    // Ends a line that was shown, before another message.
    void Break();

    // The text of the line. Runs may stop early, so the time left cannot be known; what
    // can be said is a bound: every cycle still possible (each unfinished run to its last
    // chronon) at the rate so far, or, as the last runs leave threads idle, one run's
    // cycles at one thread's share of the rate.
    static std::string Text(const Progress& progress, std::int64_t cyclesPerRun, unsigned threads,
                            double seconds);

private:
    void Show(const Progress& progress);

    std::ostream& out_;
    bool enabled_;
    std::int64_t cyclesPerRun_;
    unsigned threads_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastShown_ = start_;
};

}  // namespace kelvane
