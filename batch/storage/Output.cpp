/*
 * Wraps one output of the command, either standard output or a StagedFile, and turns every failure
 * into a WriteFailure whose message names the flag, the file and the system's reason. Callers
 * write through Stream(), and call Check or Flush while the work goes on. Close comes before
 * Commit. A compressed output either compresses as it is written, or, for the summary of a kept
 * folder, is written plain to a working file and compressed into its own name only at Commit.
 */
#include "Output.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace kelvane {

Output::Output(std::string flag, std::ostream& standardOutput)
    : flag_(std::move(flag)), stream_(&standardOutput) {}

Output::Output(std::string flag, std::unique_ptr<StagedFile> file)
    : flag_(std::move(flag)), file_(std::move(file)), stream_(&file_->Stream()) {}

Output::Output(std::string flag, std::unique_ptr<StagedFile> file, Compression compression,
               std::string plainUntilCommit)
    : Output(std::move(flag), std::move(file)) {
    compression_ = compression;
    plainUntilCommit_ = std::move(plainUntilCommit);
    // Output is compressed on the fly only when it is not kept plain until Commit. In that case
    // stream_ feeds the compressor, which writes into the file's buffer.
    if (compression_ != Compression::None && plainUntilCommit_.empty()) {
        compressing_ = std::make_unique<CompressingBuffer>(compression_, *file_->Stream().rdbuf());
        compressed_ = std::make_unique<std::ostream>(compressing_.get());
        stream_ = compressed_.get();
    }
}

Output::~Output() = default;

std::unique_ptr<Output> Output::Open(const std::string& flag, const std::string& path,
                                     std::ostream& standardOutput, const SweepFolder* folder,
                                     const std::string& working, std::int64_t keepBytes) {
    // "-" is standard output: it is neither staged nor compressed.
    if (path == "-") {
        return std::make_unique<Output>(flag, standardOutput);
    }
    std::string ignored;  // refused names never get here
    // The suffix of the name chooses the compression, for example "sweep.csv.gz"; any other name
    // is written plain.
    const Compression compression = CompressionForName(path, ignored).value_or(Compression::None);
    if (folder != nullptr && folder->IsKept() && !working.empty()) {
        // The table is compressed run by run as it grows; the summary, a row a run, plain
        // until the sweep is complete.
        return std::make_unique<Output>(
            flag,
            std::make_unique<StagedFile>(path,
                                         StagedFile::Working{folder->File(working), keepBytes}),
            compression, working == "summary" ? folder->File(working) : std::string());
    }
    return std::make_unique<Output>(flag, std::make_unique<StagedFile>(path), compression);
}

void Output::Check() const {
    // A failure can show in the stream's state, in the file's errno or in the compressor. Any one
    // of these is enough to throw.
    if (!*stream_ || (file_ && file_->Error() != 0) || (compressing_ && compressing_->Failed())) {
        throw WriteFailure(Problem());
    }
}

std::int64_t Output::Flush() {
    // The compressor is synced first so that its pending bytes reach the file before the file is
    // flushed. Standard output reports a size of 0.
    if ((compressing_ && compressing_->pubsync() != 0) ||
        (file_ ? !file_->Flush() : !stream_->flush())) {
        throw WriteFailure(Problem());
    }
    return file_ ? file_->Bytes() : 0;
}

void Output::EndFrame() {
    if (compressing_ && !compressing_->EndFrame()) {
        throw WriteFailure(Problem());
    }
}

void Output::Close() {
    // The compression frame is ended before the file closes, so its last bytes are in the file.
    EndFrame();
    if (file_ ? !file_->Close() : !stream_->flush()) {
        throw WriteFailure(Problem());
    }
}

void Output::Commit() {
    // A summary kept plain is compressed now. Any other output only has its staged file committed.
    if (!plainUntilCommit_.empty()) {
        CommitCompressed();
    } else if (file_ && !file_->Commit()) {
        throw WriteFailure(Problem());
    }
}

// The plain working file, compressed under the output's name: staged like any output.
void Output::CommitCompressed() {
    StagedFile named(file_->Path());
    auto fail = [&](const std::string& path, int error) {
        // An errno of 0 is replaced by EIO so that the message always gives a reason.
        throw WriteFailure(flag_ + ": cannot write " + FileProblem(path, error != 0 ? error : EIO));
    };
    if (!named.IsOpen()) {
        fail(named.Path(), named.Error());
    }
    std::ifstream plain(plainUntilCommit_, std::ios::binary);
    if (!plain) {
        fail(plainUntilCommit_, errno);
    }
    CompressingBuffer compressing(compression_, *named.Stream().rdbuf());
    std::ostream out(&compressing);
    // Copies the whole plain working file through the compressor into the staged file.
    out << plain.rdbuf();
    // The first step that fails stops the rest, and the staged file's errno names the cause.
    if (!compressing.EndFrame() || !named.Close() || !named.Commit()) {
        fail(named.Path(), named.Error());
    }
}

std::string Output::Problem() const {
    if (!file_) {
        // The program's standard output is a FileBuffer, which knows the reason.
        const auto* buffer = dynamic_cast<const FileBuffer*>(stream_->rdbuf());
        const int error = buffer != nullptr ? buffer->Error() : 0;
        return flag_ + ": cannot write standard output" +
               (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
    }
    return flag_ + ": cannot write " + FileProblem(file_->Path(), file_->Error());
}

}  // namespace kelvane
