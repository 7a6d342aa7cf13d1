#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace kelvane {

// The one-line progress report on a terminal: runs done of the total, cycles per second
// and the time left, rewritten in place a few times a second. A disabled line writes
// nothing at all, so it can be called unconditionally.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    ProgressLine(std::ostream& out, bool enabled, std::int64_t totalRuns,
                 std::int64_t cyclesPerRun);

    // Rewrites the line when a quarter second has passed since the last time.
    void Update(std::int64_t runsDone, std::int64_t cyclesDone);
    // Writes the final line and ends it.
    void Finish(std::int64_t runsDone, std::int64_t cyclesDone);

    // The text of the line; the time left is estimated from the share of cycles done,
    // counting a finished run as all of its cycles.
    static std::string Text(std::int64_t runsDone, std::int64_t totalRuns, std::int64_t cyclesDone,
                            std::int64_t cyclesPerRun, double seconds);

private:
    void Show(std::int64_t runsDone, std::int64_t cyclesDone);

    std::ostream& out_;
    bool enabled_;
    std::int64_t totalRuns_;
    std::int64_t cyclesPerRun_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastShown_ = start_;
};

}  // namespace kelvane
