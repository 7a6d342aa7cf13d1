#pragma once

#include <stdexcept>
#include <string>

namespace kelvane {

// Exit codes of kelvane-batch: 1 when a run or a write fails during the work, 2 when the
// command is refused before any run (and nothing was written or removed); an interrupted
// command ends with 128 + the signal.
enum BatchExit : int { kBatchOk = 0, kBatchWriteFailed = 1, kBatchBadInput = 2 };

// The one way the runner's libraries report what ends a command: the line the user sees
// (naming the flag or the file, and the cause) and the exit code it ends with. Thrown
// wherever the problem is found; BatchMain alone turns it into the message on standard
// error and the exit code.
class BatchError : public std::runtime_error {
public:
    BatchError(int exitCode, const std::string& line)
        : std::runtime_error(line), exitCode_(exitCode) {}
    int ExitCode() const { return exitCode_; }

private:
    int exitCode_;
};

// The command is refused before any run: exit 2, nothing written or removed.
class Refusal : public BatchError {
public:
    explicit Refusal(const std::string& line) : BatchError(kBatchBadInput, line) {}
};

// A write (or a read of what the work wrote) failed during the work: exit 1.
class WriteFailure : public BatchError {
public:
    explicit WriteFailure(const std::string& line) : BatchError(kBatchWriteFailed, line) {}
};

}  // namespace kelvane
