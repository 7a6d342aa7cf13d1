#pragma once

#include <optional>
#include <string>

namespace kelvane {

// How an output file is compressed, chosen by the end of its name: ".gz" gzip (zlib),
// ".zst" zstd (libzstd), anything else plain. The one place that maps names to formats,
// for every table the runner writes and reads.
enum class Compression { None, Gzip, Zstd };

// The compression the name asks for, or nothing when it ends in the suffix of a format
// that is not written (".bz2", ".xz", ".lz4", ...): then `refusal` says which and what is
// written instead, e.g. "'.xz' compression is not written (.gz or .zst are)".
std::optional<Compression> CompressionForName(const std::string& path, std::string& refusal);

// ".gz", ".zst" or "" (plain).
const char* SuffixOf(Compression compression);

}  // namespace kelvane
