#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "StagedFile.h"

namespace kelvane {

// A write that failed during the work: the line names the flag, the file and the cause.
class WriteFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One output of the command: a staged file, or standard output for "-o -".
class Output {
public:
    Output(std::string flag, std::ostream& standardOutput);
    Output(std::string flag, std::unique_ptr<StagedFile> file);

    std::ostream& Stream() { return *stream_; }
    bool IsOpen() const { return !file_ || file_->IsOpen(); }
    // Throws a WriteFailure when a write has failed so far.
    void Check() const;
    // Writes what is buffered and returns the size of the file so far; throws a
    // WriteFailure when a write failed.
    std::int64_t Flush();
    // Writes everything out; throws a WriteFailure when it cannot.
    void Close();
    // Makes the closed output complete under its name; throws a WriteFailure when it cannot.
    void Commit();
    // "-o: cannot write 'x.csv': No space left on device".
    std::string Problem() const;

private:
    std::string flag_;
    std::unique_ptr<StagedFile> file_;
    std::ostream* stream_ = nullptr;
};

}  // namespace kelvane
