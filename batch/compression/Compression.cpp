#include "Compression.h"

#include <array>
#include <sstream>
#include <string_view>

namespace kelvane {

namespace {

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Suffixes of compressed formats that readers would take for what the name says: writing
// plain text under them would give a file that no tool opens.
constexpr std::array<std::string_view, 14> kUnwritten = {".bz2", ".bz",   ".xz",  ".lzma", ".lz",
                                                         ".lz4", ".lzo",  ".Z",   ".zip",  ".7z",
                                                         ".br",  ".zstd", ".tgz", ".sz"};

}  // namespace

std::optional<Compression> CompressionForName(const std::string& path, std::string& refusal) {
    if (EndsWith(path, ".gz")) {
        return Compression::Gzip;
    }
    if (EndsWith(path, ".zst")) {
        return Compression::Zstd;
    }
    for (const std::string_view suffix : kUnwritten) {
        if (EndsWith(path, suffix)) {
            std::ostringstream text;  // (a string sum here trips a false GCC 12 warning)
            text << "'" << suffix << "' compression is not written (.gz or .zst are; no "
                 << "suffix: plain text)";
            refusal = text.str();
            return std::nullopt;
        }
    }
    return Compression::None;
}

const char* SuffixOf(Compression compression) {
    switch (compression) {
        case Compression::Gzip:
            return ".gz";
        case Compression::Zstd:
            return ".zst";
        case Compression::None:
            break;
    }
    return "";
}

}  // namespace kelvane
