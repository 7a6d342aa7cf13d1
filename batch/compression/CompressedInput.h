#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "DecompressingBuffer.h"

namespace kelvane {

// A table file opened for reading as text, whatever its compression (see
// DecompressingBuffer): the stream the table readers take.
class CompressedInput {
public:
    explicit CompressedInput(const std::string& path, std::int64_t limit = -1)
        : buffer_(path, limit), stream_(&buffer_) {
        if (buffer_.OpenError() != 0) {
            stream_.setstate(std::ios::failbit);
        }
    }
    CompressedInput(const CompressedInput&) = delete;
    CompressedInput& operator=(const CompressedInput&) = delete;

    std::istream& Stream() { return stream_; }
    // The errno when the file could not be opened, else 0.
    int OpenError() const { return buffer_.OpenError(); }
    // Why the text ended early (corrupt or cut-off data, a failed read), or empty.
    const std::string& Problem() const { return buffer_.Problem(); }

private:
    DecompressingBuffer buffer_;
    std::istream stream_;
};

}  // namespace kelvane
