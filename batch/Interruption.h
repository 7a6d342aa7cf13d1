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
// The signal of the first request, 0 when none came.
int StopRequested();
// Forgets a request (tests run several commands in one process).
void ClearStopRequest();

}  // namespace kelvane
