#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace kelvane {

// How progress is reported: not at all, on a terminal, or in a log.
struct ProgressStyle {
    enum Kind {
        Off,       // nothing at all
        Terminal,  // one line rewritten in place a few times a second
        Log,       // plain lines, one every `every`, for a file such as a cluster job's log
    };
    Kind kind = Off;
    std::chrono::seconds every{0};
};

// The progress report: runs done of the total, cycles per second and the time left. Off,
// it writes nothing at all, so it can be called unconditionally.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    // `now` tells the time; tests pass a clock of their own.
    ProgressLine(
        std::ostream& out, ProgressStyle style, std::int64_t totalRuns, std::int64_t cyclesPerRun,
        std::function<Clock::time_point()> now = [] { return Clock::now(); });

    // Shows the progress when its time has come: on a terminal a quarter second after the
    // last time, in a log `every` after it.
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
    ProgressStyle style_;
    std::int64_t totalRuns_;
    std::int64_t cyclesPerRun_;
    std::function<Clock::time_point()> now_;
    Clock::time_point start_;
    Clock::time_point lastShown_;
};

}  // namespace kelvane
