#pragma once

#include <array>
#include <cstdint>
#include <streambuf>
#include <string>

namespace kelvane {

// The stream buffer of an open file descriptor that remembers why a write failed: streams
// of the standard library only say that one did. The buffer does not own the descriptor.
class FileBuffer final : public std::streambuf {
public:
    explicit FileBuffer(int descriptor = -1) : descriptor_(descriptor) { ResetPut(); }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    void Attach(int descriptor) { descriptor_ = descriptor; }
    // The errno of the first failed write, 0 while every write succeeded.
    int Error() const { return error_; }
    // Bytes handed to the file so far (what is still buffered not counted).
    std::int64_t Written() const { return written_; }
    // Writes what is buffered; false when it or an earlier write failed.
    bool Flush() { return sync() == 0; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;

private:
    bool WriteAll(const char* data, std::size_t count);
    void ResetPut() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

    int descriptor_;
    int error_ = 0;
    std::int64_t written_ = 0;
    std::array<char, 1 << 16> buffer_{};
};

// "'table.csv': No space left on device": the file and the system's reason.
std::string FileProblem(const std::string& path, int error);

}  // namespace kelvane
