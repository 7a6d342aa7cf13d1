#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BatchSettings.h"
#include "RuleParameters.h"
#include "Rules.h"

namespace kelvane {

// Which part of a sweep this process runs: the runs whose number r has
// (r - 1) mod count == index - 1; a sweep whose replicates stop early (`runsUntil`) holds
// whole combinations instead: those whose 0-based index c has c mod count == index - 1.
struct ShardChoice {
    std::int64_t index = 1;
    std::int64_t count = 1;
};

// One combination a design chooses: a value of every parameter, in the parameter table's
// order (a switch's as 0 or 1), and its replicates (0: the request's `runs`).
struct DesignRow {
    std::array<std::int32_t, kParameterCount> values{};
    std::int64_t runs = 0;

    friend bool operator==(const DesignRow&, const DesignRow&) = default;
};

// What a sweep asks for, whichever host asks: each model parameter holds the values to
// sweep over, in the order given (a single value is a sweep of one), with the length of
// every run, its stop rule, the replicates and the shard. The values are kept by parameter
// (the parameter table's rows, RuleParameters.h), so a parameter added there is swept by
// every host. The defaults are those of one run's `BatchSettings` (and its `Rules`). The
// base seed is given to the plan apart.
struct SweepRequest {
    std::int64_t chronons = BatchSettings{}.chronons;
    bool noStop = !Rules{}.stopAtExtinction;
    std::int64_t runs = 1;  // replicates of every combination
    ShardChoice shard;
    // When not empty, the combinations to run, in this order, instead of every combination of
    // the values above (a design: chosen by hand or sampled).
    std::vector<DesignRow> design;
    // Replicates until the answer is sure: above 0, a combination's replicates (`runs` or its
    // design row's, the cap) are taken in batches of kUntilBatch in run order, and after the
    // first batch at whose end the 95 % interval of the statistics' column `untilOutcome`
    // (its _low and _high) is narrower than `runsUntil`, the rest are skipped. Runs are
    // numbered, and so seeded, as if every combination took its cap.
    double runsUntil = 0;
    std::string untilOutcome = "fish_extinct";

    // The values of one parameter, in order; a switch's as 0 and 1.
    const std::vector<std::int32_t>& Values(Parameter parameter) const {
        return values_[static_cast<std::size_t>(parameter)];
    }
    void SetValues(Parameter parameter, std::vector<std::int32_t> values) {
        values_[static_cast<std::size_t>(parameter)] = std::move(values);
    }

private:
    // Each parameter's default alone until set.
    std::array<std::vector<std::int32_t>, kParameterCount> values_ = [] {
        std::array<std::vector<std::int32_t>, kParameterCount> defaults;
        for (std::size_t i = 0; i < kParameterCount; ++i) {
            defaults[i] = {kRuleParameters[i].Default()};
        }
        return defaults;
    }();
};

// The replicates a combination takes at once when they stop early (SweepRequest::runsUntil).
inline constexpr std::int64_t kUntilBatch = 10;

// The limits of a sweep's replicates and worker threads, for every host's arguments.
inline constexpr std::int64_t kMaxRuns = 1000000;
inline constexpr std::int64_t kMaxThreads = 1024;

// The first value a parameter's list holds more than once. Every host refuses such a list:
// a value twice would be one combination for the plan and the tables, but pooled in the
// plot and the statistics (replicates are asked for with the runs).
std::optional<std::int32_t> RepeatedValue(const std::vector<std::int32_t>& values);

}  // namespace kelvane
