#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace kelvane {

// Which runs a table held, told exactly and briefly: consecutive numbers as one range.
// "run 7", "runs 1–34, 36–105", "runs 1, 3, 5–9". Past `maxRanges` ranges the middle
// is left out ("runs 1–3, 5, …, 99, 101–105 (52 runs in 37 ranges)"), so a heading stays
// one line; the count of runs and ranges is then given so that nothing is implied.
std::string RunRangesText(const std::set<std::int64_t>& runs, std::size_t maxRanges = 8);

}  // namespace kelvane
