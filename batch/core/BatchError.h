#pragma once

#include <stdexcept>
#include <string>

namespace kelvane {

// What ends a command of the runner's libraries: refused before any run (nothing written or
// removed), failed during the work (a run, a write, a read of what the work wrote), or
// interrupted by a signal. The command line gives each its exit code (BatchCommand.h).
enum class BatchFailure { Refused, Failed, Interrupted };

// The error type of the boundary between the runner's libraries and its command line: the
// line the user sees (naming the flag or the file, and the cause) and what kind of end it
// is. Thrown wherever the problem is found; BatchMain alone turns it into the message on
// standard error and the exit code.
class BatchError : public std::runtime_error {
public:
    BatchError(BatchFailure kind, const std::string& line)
        : std::runtime_error(line), kind_(kind) {}
    BatchFailure Kind() const { return kind_; }

private:
    BatchFailure kind_;
};

// The command is refused before any run: nothing written or removed.
class Refusal : public BatchError {
public:
    explicit Refusal(const std::string& line) : BatchError(BatchFailure::Refused, line) {}
};

// A write (or a read of what the work wrote) failed during the work.
class WriteFailure : public BatchError {
public:
    explicit WriteFailure(const std::string& line) : BatchError(BatchFailure::Failed, line) {}
};

}  // namespace kelvane
