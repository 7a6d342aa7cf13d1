/*
 * Shows sweep progress as a single terminal line rewritten in place. Update redraws it at most
 * every 250 milliseconds, while Finish draws it once more unthrottled and ends the line. Break
 * ends the line only when one is showing. Text reports runs done, the cycle rate since
 * construction and an upper bound on the time left.
 */
#include "ProgressLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace kelvane {

namespace {

std::string Duration(double seconds) {
    // Negative times become zero. The 1e-9 keeps a value a hair above a whole second from rounding
    // up: 60.0000000001 shows 1:00 and 60.4 shows 1:01.
    const auto whole = static_cast<long long>(std::ceil(std::max(seconds, 0.0) - 1e-9));
    char text[48];
    // Hours appear only from one hour on: 3725 seconds gives 1:02:05 and 125 seconds gives 2:05.
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

ProgressLine::ProgressLine(std::ostream& out, bool enabled, std::int64_t cyclesPerRun,
                           unsigned threads)
    : out_(out), enabled_(enabled), cyclesPerRun_(cyclesPerRun), threads_(std::max(1u, threads)) {}

std::string ProgressLine::Text(const Progress& p, std::int64_t cyclesPerRun, unsigned threads,
                               double seconds) {
    // With no elapsed time the rate is 0, which leads to the "not known yet" text below.
    const double rate = seconds > 0 ? static_cast<double>(p.cyclesComputed) / seconds : 0.0;
    char text[160];
    std::snprintf(text, sizeof text, "%lld/%lld runs, %.0f cycles/s, ",
                  static_cast<long long>(p.runsDone), static_cast<long long>(p.totalRuns), rate);
    std::string line = text;
    // Checked before the rate, so a finished sweep always reports its total time.
    if (p.runsDone >= p.totalRuns) {
        return line + "done in " + Duration(seconds);
    }
    if (rate <= 0) {
        return line + "time left not known yet";
    }
    // Cycles still possible: full runs' worth for every unfinished run, minus the cycles already
    // computed by runs under way. The result is never negative.
    const double possible = std::max(
        0.0, static_cast<double>(p.totalRuns - p.runsDone) * static_cast<double>(cyclesPerRun) -
                 static_cast<double>(p.cyclesComputed - p.cyclesOfRunsDone));
    // Example: 10 runs of 1000 cycles, 8 done, 8500 computed, 8000 of them by finished runs:
    // possible is 1500 and the bound is max(1500, 1000 * 4 threads) = 4000. At 2000 cycles/s that
    // shows at most 0:02 left.
    const double bound =
        std::max(possible, std::min(possible, static_cast<double>(cyclesPerRun)) * threads);
    return line + "at most " + Duration(bound / rate) + " left";
}

void ProgressLine::Update(const Progress& progress) {
    const Clock::time_point now = Clock::now();
    // The stamp moves only when a line is shown, so each shown line is at least 250 ms after the
    // previous one.
    if (!enabled_ || now - lastShown_ < std::chrono::milliseconds(250)) {
        return;
    }
    lastShown_ = now;
    Show(progress);
}

void ProgressLine::Finish(const Progress& progress) {
    if (!enabled_) {
        return;
    }
    Show(progress);
    Break();
}

void ProgressLine::Break() {
    // Call before writing other messages to the same stream, so they start on a fresh line.
    if (shown_) {
        out_ << '\n' << std::flush;
        shown_ = false;
    }
}

void ProgressLine::Show(const Progress& progress) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    // Carriage return and erase-to-end-of-line: the line is rewritten in place.
    out_ << "\r\x1b[Kkelvane-batch: " << Text(progress, cyclesPerRun_, threads_, seconds)
         << std::flush;
    shown_ = true;
}

}  // namespace kelvane
