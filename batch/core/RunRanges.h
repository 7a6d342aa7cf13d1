#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelvane {

// The run numbers a table held, kept as ranges of consecutive numbers (runs arrive in
// order, so a whole sweep is one range), and told exactly and briefly: "run 7",
// "runs 1–34, 36–105", "runs 1, 3, 5–9". Past `maxRanges` ranges the middle is left out
// ("runs 1, 3, …, 99, 101–105 (52 runs in 37 ranges)"), so a heading stays one line, and
// the count of runs and ranges is given so that nothing is implied.
class RunNumbers {
public:
    // Adds a number not added before.
    void Add(std::int64_t run);

    std::int64_t Count() const { return count_; }
    // Whether the numbers are exactly 1 .. total.
    bool AreAllOf(std::int64_t total) const;
    std::string Text(std::size_t maxRanges = 8) const;

private:
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges_;  // sorted, apart
    std::int64_t count_ = 0;
};

}  // namespace kelvane
