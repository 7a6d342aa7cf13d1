#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>

#include "Compression.h"

namespace kelvane {

// A stream buffer that reads a file as text whatever its compression: gzip or zstd data
// (known by their first bytes, not by the name, so that a renamed file still reads) are
// decompressed, any other file is read as it is. Concatenated frames (gzip members, zstd
// frames) read as one text, as the runner writes them. Memory is a few buffers.
//
// A read that fails, or data that is corrupt or cut off inside a frame, ends the text
// early; Problem then says why, and callers check it at the end of their reading: a cut-off
// file must not pass for a short one.
class DecompressingBuffer final : public std::streambuf {
public:
    // Reads the file at `path`, only its first `limit` bytes as stored when limit >= 0 (a
    // kept file that continues past its last checkpoint).
    explicit DecompressingBuffer(const std::string& path, std::int64_t limit = -1);
    ~DecompressingBuffer() override;
    DecompressingBuffer(const DecompressingBuffer&) = delete;
    DecompressingBuffer& operator=(const DecompressingBuffer&) = delete;

    // The errno when the file could not be opened, else 0.
    int OpenError() const { return openError_; }
    // Empty while all is well; else the cause, e.g. "gzip data cut off before its end" or
    // the system's reason for a failed read.
    const std::string& Problem() const { return problem_; }
    // The format found at the start of the file.
    Compression Format() const { return format_; }

protected:
    int_type underflow() override;

private:
    struct Decoder;
    bool ReadRaw();  // more stored bytes into raw_; false at the end or on a failure
    bool Fail(std::string problem);

    int descriptor_ = -1;
    int openError_ = 0;
    std::int64_t left_ = -1;  // stored bytes still to read, -1: all
    Compression format_ = Compression::None;
    std::unique_ptr<Decoder> decoder_;
    std::array<char, 1 << 16> raw_{};
    std::size_t rawBegin_ = 0;
    std::size_t rawEnd_ = 0;
    bool rawDone_ = false;
    std::array<char, 1 << 16> text_{};
    std::string problem_;
};

}  // namespace kelvane
