#pragma once

#include <exception>

namespace kelvane {

// Thrown where the work notices a stop request: it ends the runs under way.
class Interrupted : public std::exception {
public:
    explicit Interrupted(int signal) : signal_(signal) {}
    int Signal() const { return signal_; }
    const char* what() const noexcept override { return "interrupted"; }

private:
    int signal_;
};

// An interruption (SIGINT, SIGTERM, SIGHUP) asked for while the work goes on. The signal
// handler only records it; the work notices, stops its runs and keeps what is finished.
// Async-signal-safe: RequestStop only stores a lock-free atomic.
void RequestStop(int signal);
// Open while work that checks for stop requests is under way (the runs of a sweep). Only
// then may the signal handler merely record an interruption: elsewhere (a join, a plot
// from a table) nothing would notice it, so the handler ends the process at once.
class StopsHonoured {
public:
    StopsHonoured();
    ~StopsHonoured();
    StopsHonoured(const StopsHonoured&) = delete;
    StopsHonoured& operator=(const StopsHonoured&) = delete;
};
// Whether a StopsHonoured is open. Async-signal-safe: it loads a lock-free atomic.
bool AreStopsHonoured();
// The signal of the first request, 0 when none came.
int StopRequested();
// Forgets a request (tests run several commands in one process).
void ClearStopRequest();

}  // namespace kelvane
