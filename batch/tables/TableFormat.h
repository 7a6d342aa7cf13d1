#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// The plain text of the runner's tables, below their columns (SweepCsv): how a line splits
// into fields and how a table file is read, the one splitter and the one read loop that
// the writers, the readers and the join share.

// The fields of `line` between its `separator`s, in order: "a,,b" is three fields, "" one.
std::vector<std::string_view> SplitFields(std::string_view line, char separator = ',');

// Reads the first `bytes` bytes (all for -1) of the file at `path` in blocks of 64 KiB and
// hands them to `onBlock` in order. Returns the errno of a failed open or read, 0 on
// success (also when the file is shorter).
int ReadBlocks(const std::string& path, std::int64_t bytes,
               const std::function<void(std::string_view)>& onBlock);

}  // namespace kelvane
