/*
 * Holds the plain-text mechanics the tables share. SplitFields cuts a line at each separator into
 * views of that line. ReadBlocks reads a file with POSIX open and read and hands it on block by
 * block.
 */
#include "TableFormat.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace kelvane {

std::vector<std::string_view> SplitFields(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = line.find(separator, start);
        // With no separator left, npos as the length takes the rest of the line, so "a," ends with
        // an empty field.
        fields.push_back(line.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) {
            return fields;
        }
        start = at + 1;
    }
}

int ReadBlocks(const std::string& path, std::int64_t bytes,
               const std::function<void(std::string_view)>& onBlock) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return errno;
    }
    std::vector<char> buffer(1 << 16);
    // Any negative `bytes`, not only -1, reads to the end of the file.
    std::int64_t left = bytes < 0 ? std::numeric_limits<std::int64_t>::max() : bytes;
    int error = 0;
    while (left > 0) {
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer.size())));
        const ssize_t got = ::read(file, buffer.data(), wanted);
        // A read interrupted by a signal is retried. A result of 0 means end of file and ends the
        // loop with no error.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        left -= got;
        onBlock({buffer.data(), static_cast<std::size_t>(got)});
    }
    ::close(file);
    return error;
}

}  // namespace kelvane
