#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>

#include "Compression.h"

namespace kelvane {

// A stream buffer that compresses what is written to it into another stream buffer (the
// sink: a staged file's buffer), in memory bounded by a few buffers whatever is written.
// With Compression::None the bytes pass through unchanged.
//
// The output is a sequence of independent frames (gzip members, zstd frames), each ended
// by EndFrame: concatenated frames are one valid file for every decoder (gzip -dc, zstd
// -dc, Python's gzip module and pandas), so a file may be continued later by appending
// frames, and the bytes depend only on where the frames end, never on buffer sizes or
// timing. Frames are deterministic: no time stamp or name in the gzip header.
//
// A failure of the compressor or of the sink makes every later write fail; the sink's own
// error (an errno) is the sink's to report.
class CompressingBuffer final : public std::streambuf {
public:
    // `level`: the compressor's level, 0 for the format's chosen one (a private file read
    // back at once wants speed rather than size).
    CompressingBuffer(Compression compression, std::streambuf& sink, int level = 0);
    ~CompressingBuffer() override;
    CompressingBuffer(const CompressingBuffer&) = delete;
    CompressingBuffer& operator=(const CompressingBuffer&) = delete;

    // Ends the frame under way (nothing when nothing was written since the last one) and
    // hands all of it to the sink, flushed: what the sink holds is then complete. False
    // when compressing or writing failed, now or before.
    bool EndFrame();
    bool Failed() const { return failed_; }
    // Bytes taken in (before compression) since construction.
    std::int64_t BytesIn() const { return bytesIn_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    // Passes the buffered input to the compressor; the frame stays open.
    int sync() override;

private:
    struct Encoder;
    bool Take(const char* data, std::size_t count);  // into the encoder
    bool Emit(const char* data, std::size_t count);  // to the sink
    bool Drain();                                    // what is pending to the encoder
    void ResetPut() { setp(input_.data(), input_.data() + input_.size()); }

    Compression compression_;
    std::streambuf& sink_;
    std::unique_ptr<Encoder> encoder_;
    std::array<char, 1 << 16> input_{};
    bool frameOpen_ = false;
    bool failed_ = false;
    std::int64_t bytesIn_ = 0;
};

}  // namespace kelvane
