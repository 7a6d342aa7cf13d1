#include "RunRanges.h"

#include <utility>
#include <vector>

namespace kelvane {

std::string RunRangesText(const std::set<std::int64_t>& runs, std::size_t maxRanges) {
    if (runs.empty()) {
        return "no runs";
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (const std::int64_t run : runs) {
        if (!ranges.empty() && ranges.back().second + 1 == run) {
            ranges.back().second = run;
        } else {
            ranges.emplace_back(run, run);
        }
    }
    auto text = [](const std::pair<std::int64_t, std::int64_t>& range) {
        return range.first == range.second
                   ? std::to_string(range.first)
                   : std::to_string(range.first) + "\u2013" + std::to_string(range.second);
    };
    std::string line = runs.size() == 1 ? "run " : "runs ";
    const bool shortened = ranges.size() > maxRanges && maxRanges >= 2;
    const std::size_t head = shortened ? (maxRanges + 1) / 2 : ranges.size();
    for (std::size_t k = 0; k < head; ++k) {
        line += (k == 0 ? "" : ", ") + text(ranges[k]);
    }
    if (shortened) {
        line += ", \u2026";
        for (std::size_t k = ranges.size() - maxRanges / 2; k < ranges.size(); ++k) {
            line += ", " + text(ranges[k]);
        }
        line += " (" + std::to_string(runs.size()) + " runs in " + std::to_string(ranges.size()) +
                " ranges)";
    }
    return line;
}

}  // namespace kelvane
