/*
 * Collects writes in a 64 KiB array that serves as the stream's put area, and passes them to the
 * descriptor with write(2), keeping the errno of the first failure. overflow and sync empty the
 * array. xsputn copies a piece into the array when it fits, and otherwise empties the array and
 * writes the piece directly. Once a write has failed, every later write returns false without
 * touching the file.
 */
#include "FileBuffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvane {

bool FileBuffer::WriteAll(const char* data, std::size_t count) {
    // A failure is kept, so no byte after it reaches the file.
    if (error_ != 0) {
        return false;
    }
    if (descriptor_ < 0) {
        error_ = EBADF;
        return false;
    }
    // write(2) may take fewer bytes than asked. The loop goes on from where it stopped, and
    // retries a call cut short by a signal (EINTR).
    while (count > 0) {
        const ssize_t written = ::write(descriptor_, data, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error_ = errno;
            return false;
        }
        data += written;
        count -= static_cast<std::size_t>(written);
        written_ += written;
    }
    return true;
}

int FileBuffer::sync() {
    const auto pending = static_cast<std::size_t>(pptr() - pbase());
    const bool written = WriteAll(pbase(), pending);
    // The put area is emptied even when the write failed, so bytes that failed are dropped and not
    // written again.
    ResetPut();
    return written ? 0 : -1;
}

FileBuffer::int_type FileBuffer::overflow(int_type c) {
    if (sync() != 0) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize FileBuffer::xsputn(const char* data, std::streamsize count) {
    const auto room = epptr() - pptr();
    if (count <= room) {
        std::memcpy(pptr(), data, static_cast<std::size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    // Too large for what is left: write the buffer, then the data itself.
    if (sync() != 0 || !WriteAll(data, static_cast<std::size_t>(count))) {
        return 0;
    }
    return count;
}

std::string FileProblem(const std::string& path, int error) {
    return "'" + path + "': " + std::strerror(error);
}

}  // namespace kelvane
