/*
 * Keeps the run numbers as a sorted vector of disjoint, inclusive ranges: Add joins each new
 * number to its neighbours, AreAllOf tests for one range from 1, and Text writes the ranges on one
 * line, leaving out the middle when there are too many.
 */
#include "RunRanges.h"

#include <algorithm>

namespace kelvane {

void RunNumbers::Add(std::int64_t run) {
    ++count_;
    // Runs mostly arrive in order: the last range grows.
    auto at = std::upper_bound(ranges_.begin(), ranges_.end(), std::pair{run, run});
    const bool joinsBefore = at != ranges_.begin() && std::prev(at)->second + 1 == run;
    const bool joinsAfter = at != ranges_.end() && at->first == run + 1;
    // The number fills a gap of one: with {1, 4} and {6, 9}, adding 5 makes {1, 9} and erases the
    // second range.
    if (joinsBefore && joinsAfter) {
        std::prev(at)->second = at->second;
        ranges_.erase(at);
    } else if (joinsBefore) {
        std::prev(at)->second = run;
    } else if (joinsAfter) {
        at->first = run;
    } else {
        ranges_.insert(at, {run, run});
    }
}

bool RunNumbers::AreAllOf(std::int64_t total) const {
    // Needs one range, so no runs, or total 0 or negative, gives false.
    return total > 0 && ranges_.size() == 1 && ranges_[0].first == 1 && ranges_[0].second == total;
}

std::string RunNumbers::Text(std::size_t maxRanges) const {
    if (count_ == 0) {
        return "no runs";
    }
    auto text = [](const std::pair<std::int64_t, std::int64_t>& range) {
        return range.first == range.second
                   ? std::to_string(range.first)
                   : std::to_string(range.first) + "\u2013" + std::to_string(range.second);
    };
    std::string line = count_ == 1 ? "run " : "runs ";
    // A maxRanges of 0 or 1 prints every range.
    const bool shortened = ranges_.size() > maxRanges && maxRanges >= 2;
    // The head takes (maxRanges + 1) / 2 ranges and the tail maxRanges / 2, so maxRanges in all: 8
    // gives 4 and 4, and 5 gives 3 and 2.
    const std::size_t head = shortened ? (maxRanges + 1) / 2 : ranges_.size();
    for (std::size_t k = 0; k < head; ++k) {
        line += (k == 0 ? "" : ", ") + text(ranges_[k]);
    }
    if (shortened) {
        line += ", \u2026";
        for (std::size_t k = ranges_.size() - maxRanges / 2; k < ranges_.size(); ++k) {
            line += ", " + text(ranges_[k]);
        }
        line += " (" + std::to_string(count_) + " runs in " + std::to_string(ranges_.size()) +
                " ranges)";
    }
    return line;
}

}  // namespace kelvane
