/*
 * Decides when a combination's replicates stop, from a count of events through its Wilson interval
 * or from any interval of a statistics outcome. CombinationStop keeps its own accumulator for one
 * combination at a time: Begin must come before the Adds of each combination, and each Add
 * rebuilds the outcome's interval from all endings so far and asks the same StopsAfter rule.
 * RunsTaken replays that rule over known outcomes.
 */
#include "ReplicateStop.h"

#include <algorithm>
#include <stdexcept>

#include "StatsTable.h"

namespace kelvane::explore {

bool StopsAfter(const ReplicateStop& rule, std::int64_t events, std::int64_t runs) {
    return StopsAfter(rule, runs,
                      runs > 0 ? std::optional(stats::WilsonInterval(events, runs)) : std::nullopt);
}

bool StopsAfter(const ReplicateStop& rule, std::int64_t runs,
                const std::optional<stats::Interval>& interval) {
    // The cap is checked first, so it stops a combination even between batches or without an
    // interval: cap 25 with batch 10 stops at 25.
    if (runs >= rule.cap) {
        return true;
    }
    // With batch 10 the width is looked at only after runs 10, 20, 30 and so on.
    if (runs <= 0 || runs % rule.batch != 0 || !interval) {
        return false;
    }
    // The comparison is strict: an interval exactly as wide as the rule's width goes on.
    return interval->high - interval->low < rule.width;
}

std::vector<std::string> StopOutcomes() {
    std::vector<std::string> outcomes;
    const std::vector<stats::StatsColumn>& columns = stats::StatsColumns();
    auto named = [&columns](const std::string& name) {
        return std::any_of(columns.begin(), columns.end(),
                           [&name](const stats::StatsColumn& c) { return c.name == name; });
    };
    for (const stats::StatsColumn& column : columns) {
        // An outcome needs both ends: a column x counts only when x_low and x_high are both in the
        // table.
        if (named(column.name + "_low") && named(column.name + "_high")) {
            outcomes.push_back(column.name);
        }
    }
    return outcomes;
}

CombinationStop::CombinationStop(const ReplicateStop& rule, const std::string& outcome)
    : rule_(rule) {
    const std::vector<stats::StatsColumn>& columns = stats::StatsColumns();
    auto index = [&columns, &outcome](const std::string& name) {
        const auto found =
            std::find_if(columns.begin(), columns.end(),
                         [&name](const stats::StatsColumn& c) { return c.name == name; });
        if (found == columns.end()) {
            // The message names the outcome, not which of its two columns is absent.
            throw std::invalid_argument("no interval of the outcome '" + outcome + "'");
        }
        return static_cast<std::size_t>(found - columns.begin());
    };
    low_ = index(outcome + "_low");
    high_ = index(outcome + "_high");
}

void CombinationStop::Begin(std::int64_t cap) {
    // The cap is set in this object's copy of the rule alone, so every combination can have its
    // own.
    rule_.cap = cap;
    statistics_ = stats::ReplicateStatistics(0);
    endings_.clear();
    stopped_ = false;
}

bool CombinationStop::Add(const stats::RunEnding& ending) {
    // Each ending is a run of the one combination this accumulator holds, read back below as its
    // first combination.
    statistics_.BeginRun({});
    statistics_.EndRun(ending);
    endings_.push_back(ending);
    const std::vector<std::optional<double>> values =
        stats::StatsValues(statistics_.Combinations().front());
    std::optional<stats::Interval> interval;
    // An interval exists only when both ends have values; without one StopsAfter goes on unless
    // the cap is reached.
    if (values[low_] && values[high_]) {
        interval = stats::Interval{*values[low_], *values[high_]};
    }
    stopped_ = StopsAfter(rule_, static_cast<std::int64_t>(endings_.size()), interval);
    return stopped_;
}

std::int64_t RunsTaken(const ReplicateStop& rule, const std::vector<bool>& outcomes) {
    std::int64_t events = 0;
    std::int64_t runs = 0;
    // Counting ends at the first stop; if the rule never stops, every outcome counts.
    for (const bool happened : outcomes) {
        events += happened ? 1 : 0;
        ++runs;
        if (StopsAfter(rule, events, runs)) {
            break;
        }
    }
    return runs;
}

}  // namespace kelvane::explore
