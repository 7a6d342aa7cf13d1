#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "BatchError.h"
#include "CompressingBuffer.h"
#include "Compression.h"
#include "StagedFile.h"
#include "SweepFolder.h"

namespace kelvane {

// One output of the command: a staged file, or standard output for "-o -".
class Output {
public:
    Output(std::string flag, std::ostream& standardOutput);
    Output(std::string flag, std::unique_ptr<StagedFile> file);
    // A file compressed as its name asks (Compression.h). Frames end where the writer calls
    // EndFrame and at Close. With `plainUntilCommit` (the working path of a kept file)
    // the file is written plain there and compressed into its name by Commit, in one
    // frame: an output whose frames would be too small to compress (the summary's rows)
    // keeps bytes that do not depend on when a sweep was interrupted.
    Output(std::string flag, std::unique_ptr<StagedFile> file, Compression compression,
           std::string plainUntilCommit = {});
    ~Output();

    // The output named by `flag` at `path` ("-": standard output). In a kept sweep folder an
    // output with a `working` name there collects its content in that file, continued after
    // its first `keepBytes` bytes, so that it survives for --resume.
    static std::unique_ptr<Output> Open(const std::string& flag, const std::string& path,
                                        std::ostream& standardOutput,
                                        const SweepFolder* folder = nullptr,
                                        const std::string& working = {},
                                        std::int64_t keepBytes = 0);

    std::ostream& Stream() { return *stream_; }
    bool IsOpen() const { return !file_ || file_->IsOpen(); }
    // Throws a WriteFailure when a write has failed so far.
    void Check() const;
    // Writes what is buffered and returns the size of the file so far; throws a
    // WriteFailure when a write failed.
    std::int64_t Flush();
    // Ends the compressed frame under way, so that the file so far is whole (nothing for a
    // plain file); throws a WriteFailure when a write failed.
    void EndFrame();
    // Writes everything out; throws a WriteFailure when it cannot.
    void Close();
    // Makes the closed output complete under its name; throws a WriteFailure when it cannot.
    void Commit();
    // "-o: cannot write 'x.csv': No space left on device".
    std::string Problem() const;

private:
    void CommitCompressed();

    std::string flag_;
    std::unique_ptr<StagedFile> file_;
    std::ostream* stream_ = nullptr;
    Compression compression_ = Compression::None;
    std::string plainUntilCommit_;
    std::unique_ptr<CompressingBuffer> compressing_;
    std::unique_ptr<std::ostream> compressed_;
};

}  // namespace kelvane
