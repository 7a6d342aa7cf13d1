#pragma once

#include <string>

#include "BatchError.h"

namespace kelvane {

// Thrown where the work notices a stop request: it ends the runs under way, and the
// command with 128 + the signal, as the signal would have ended it.
class Interrupted : public BatchError {
public:
    explicit Interrupted(int signal, const std::string& line = "interrupted")
        : BatchError(BatchFailure::Interrupted, line), signal_(signal) {}
    int Signal() const { return signal_; }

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
