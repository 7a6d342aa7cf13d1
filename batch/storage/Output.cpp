#include "Output.h"

#include <cstring>

namespace kelvane {

Output::Output(std::string flag, std::ostream& standardOutput)
    : flag_(std::move(flag)), stream_(&standardOutput) {}

Output::Output(std::string flag, std::unique_ptr<StagedFile> file)
    : flag_(std::move(flag)), file_(std::move(file)), stream_(&file_->Stream()) {}

void Output::Check() const {
    if (!*stream_ || (file_ && file_->Error() != 0)) {
        throw WriteFailure(Problem());
    }
}

std::int64_t Output::Flush() {
    if (file_ ? !file_->Flush() : !stream_->flush()) {
        throw WriteFailure(Problem());
    }
    return file_ ? file_->Bytes() : 0;
}

void Output::Close() {
    if (file_ ? !file_->Close() : !stream_->flush()) {
        throw WriteFailure(Problem());
    }
}

void Output::Commit() {
    if (file_ && !file_->Commit()) {
        throw WriteFailure(Problem());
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
