#include "ProgressLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace kelvane {

namespace {

std::string Duration(double seconds) {
    const auto whole = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    char text[48];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

ProgressLine::ProgressLine(std::ostream& out, ProgressStyle style, std::int64_t totalRuns,
                           std::int64_t cyclesPerRun, std::function<Clock::time_point()> now)
    : out_(out),
      style_(style),
      totalRuns_(totalRuns),
      cyclesPerRun_(cyclesPerRun),
      now_(std::move(now)),
      start_(now_()),
      lastShown_(start_) {}

std::string ProgressLine::Text(std::int64_t runsDone, std::int64_t totalRuns,
                               std::int64_t cyclesDone, std::int64_t cyclesPerRun, double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(cyclesDone) / seconds : 0.0;
    const double planned = static_cast<double>(totalRuns) * static_cast<double>(cyclesPerRun);
    double share = planned > 0 ? static_cast<double>(cyclesDone) / planned : 0.0;
    if (totalRuns > 0) {
        share = std::max(share, static_cast<double>(runsDone) / static_cast<double>(totalRuns));
    }
    share = std::min(share, 1.0);
    char text[160];
    std::snprintf(text, sizeof text, "%lld/%lld runs, %.0f cycles/s, ",
                  static_cast<long long>(runsDone), static_cast<long long>(totalRuns), rate);
    std::string line = text;
    if (runsDone >= totalRuns) {
        line += "done in " + Duration(seconds);
    } else if (share > 0) {
        line += Duration(seconds * (1 - share) / share) + " left";
    } else {
        line += "time left not known yet";
    }
    return line;
}

void ProgressLine::Update(std::int64_t runsDone, std::int64_t cyclesDone) {
    if (style_.kind == ProgressStyle::Off) {
        return;
    }
    const Clock::time_point now = now_();
    const Clock::duration interval = style_.kind == ProgressStyle::Terminal
                                         ? Clock::duration(std::chrono::milliseconds(250))
                                         : Clock::duration(style_.every);
    if (now - lastShown_ < interval) {
        return;
    }
    // A log's lines keep their rhythm however late the update that writes one comes.
    lastShown_ = style_.kind == ProgressStyle::Log
                     ? lastShown_ + (now - lastShown_) / interval * interval
                     : now;
    Show(runsDone, cyclesDone);
}

void ProgressLine::Finish(std::int64_t runsDone, std::int64_t cyclesDone) {
    if (style_.kind == ProgressStyle::Off) {
        return;
    }
    Show(runsDone, cyclesDone);
    if (style_.kind == ProgressStyle::Terminal) {
        out_ << '\n' << std::flush;
    }
}

void ProgressLine::Show(std::int64_t runsDone, std::int64_t cyclesDone) {
    const double seconds = std::chrono::duration<double>(now_() - start_).count();
    const std::string text = Text(runsDone, totalRuns_, cyclesDone, cyclesPerRun_, seconds);
    if (style_.kind == ProgressStyle::Terminal) {
        // Carriage return and erase-to-end-of-line: the line is rewritten in place.
        out_ << "\r\x1b[Kkelvane-batch: " << text << std::flush;
    } else {
        out_ << "kelvane-batch: " + text + '\n' << std::flush;  // one write a line
    }
}

}  // namespace kelvane
