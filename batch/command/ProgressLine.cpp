#include "ProgressLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <utility>

#include <sys/ioctl.h>
#include <unistd.h>

namespace kelvane {

namespace {

std::string Duration(double seconds) {
    const auto whole = static_cast<long long>(std::ceil(std::max(seconds, 0.0) - 1e-9));
    char text[48];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

// The width of standard error's terminal; 0 when it is none or does not say.
int StandardErrorColumns() {
    winsize size{};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace

ProgressLine::ProgressLine(std::ostream& out, ProgressStyle style, std::int64_t cyclesPerRun,
                           unsigned threads, std::function<Clock::time_point()> now)
    : out_(out),
      style_(style),
      cyclesPerRun_(cyclesPerRun),
      threads_(std::max(1u, threads)),
      now_(std::move(now)),
      start_(now_()),
      lastShown_(start_) {}

std::string ProgressLine::Text(const Progress& p, std::int64_t cyclesPerRun, unsigned threads,
                               double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(p.cyclesComputed) / seconds : 0.0;
    char text[160];
    std::snprintf(text, sizeof text, "%lld/%lld runs, %.0f cycles/s, ",
                  static_cast<long long>(p.runsDone), static_cast<long long>(p.totalRuns), rate);
    std::string line = text;
    if (p.runsDone >= p.totalRuns) {
        return line + "done in " + Duration(seconds);
    }
    if (rate <= 0) {
        return line + "time left not known yet";
    }
    const double possible = std::max(
        0.0, static_cast<double>(p.totalRuns - p.runsDone) * static_cast<double>(cyclesPerRun) -
                 static_cast<double>(p.cyclesComputed - p.cyclesOfRunsDone));
    const double bound =
        std::max(possible, std::min(possible, static_cast<double>(cyclesPerRun)) * threads);
    // "about": the rate so far need not hold (other work on the machine), so the figure
    // is an estimate of the most time left, not a bound.
    return line + "at most about " + Duration(bound / rate) + " left";
}

void ProgressLine::Update(const Progress& progress) {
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
    Show(progress);
}

void ProgressLine::Finish(const Progress& progress) {
    if (style_.kind == ProgressStyle::Off) {
        return;
    }
    Show(progress);
    Break();
}

void ProgressLine::Break() {
    if (shown_) {
        out_ << '\n' << std::flush;
        shown_ = false;
    }
}

void ProgressLine::Show(const Progress& progress) {
    const double seconds = std::chrono::duration<double>(now_() - start_).count();
    const std::string text = Text(progress, cyclesPerRun_, threads_, seconds);
    if (style_.kind == ProgressStyle::Terminal) {
        // Carriage return and erase-to-end-of-line: the line is rewritten in place, which
        // only works while it stays short of the last column (the terminal wraps there).
        const int columns = style_.columns ? style_.columns() : StandardErrorColumns();
        std::string line = "kelvane-batch: " + text;
        if (columns > 0 && std::cmp_greater_equal(line.size(), columns)) {
            line = text.substr(0, static_cast<std::size_t>(std::max(columns - 1, 1)));
        }
        out_ << "\r\x1b[K" << line << std::flush;
        shown_ = true;
    } else {
        out_ << "kelvane-batch: " + text + '\n' << std::flush;  // one write a line
    }
}

}  // namespace kelvane
