#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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

// How progress is reported: not at all, on a terminal, or in a log.
struct ProgressStyle {
    enum Kind {
        Off,       // nothing at all
        Terminal,  // one line rewritten in place a few times a second
        Log,       // plain lines, one every `every`, for a file such as a cluster job's log
    };
    Kind kind = Off;
    std::chrono::seconds every{0};
    // On a terminal, its width in columns now (asked at each update: a window may be
    // resized; 0 or less: not known); unset, that of standard error's terminal. The line is
    // cut to fit it, since a line that wraps cannot be rewritten in place.
    std::function<int()> columns = nullptr;
};

// The progress report: runs done of the total, cycles per second and an estimate of the
// most time left. Off, it writes nothing at all, so it can be called unconditionally.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    // `now` tells the time; tests pass a clock of their own.
    ProgressLine(
        std::ostream& out, ProgressStyle style, std::int64_t cyclesPerRun, unsigned threads,
        std::function<Clock::time_point()> now = [] { return Clock::now(); });

    // Shows the progress when its time has come: on a terminal a quarter second after the
    // last time, in a log `every` after it.
    void Update(const Progress& progress);
    // Writes the final line and ends it.
    void Finish(const Progress& progress);
    // Ends a line that was shown, before another message.
    void Break();

    // The text of the line. Runs may stop early, so the time left cannot be known; what
    // can be said is how long every cycle still possible (each unfinished run to its last
    // chronon) takes at the rate so far, or, as the last runs leave threads idle, one run's
    // cycles at one thread's share of the rate. The rate itself may change (a loaded
    // machine), so the line calls it "at most about".
    static std::string Text(const Progress& progress, std::int64_t cyclesPerRun, unsigned threads,
                            double seconds);

private:
    void Show(const Progress& progress);

    std::ostream& out_;
    ProgressStyle style_;
    std::int64_t cyclesPerRun_;
    unsigned threads_;
    std::function<Clock::time_point()> now_;
    bool shown_ = false;  // a terminal line is shown and not ended
    Clock::time_point start_;
    Clock::time_point lastShown_;
};

}  // namespace kelvane
