#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "BatchSettings.h"
#include "RuleParameters.h"
#include "Rules.h"

namespace kelvane {

// Which part of a sweep this process runs: the runs whose number r has
// (r - 1) mod count == index - 1.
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
// every run, its stop rule, the replicates and the shard. The defaults are those of one
// run's `BatchSettings` (and its `Rules`). The base seed is given to the plan apart.
struct SweepRequest {
    std::int64_t chronons = BatchSettings{}.chronons;
    std::vector<std::int32_t> fishPercent{Rules{}.fishPercent};
    std::vector<std::int32_t> sharkPercent{Rules{}.sharkPercent};
    std::vector<std::int32_t> fishBreed{Rules{}.fishBreed};
    std::vector<std::int32_t> sharkBreed{Rules{}.sharkBreed};
    std::vector<std::int32_t> fasting{Rules{}.fasting};
    std::vector<bool> variant2{Rules{}.variant2};
    bool noStop = !Rules{}.stopAtExtinction;
    std::int64_t runs = 1;  // replicates of every combination
    ShardChoice shard;
    // When not empty, the combinations to run, in this order, instead of every combination of
    // the values above (a design: chosen by hand or sampled).
    std::vector<DesignRow> design;

    // The values of one parameter, in order; a switch's as 0 and 1.
    std::vector<std::int32_t> Values(Parameter parameter) const;
    void SetValues(Parameter parameter, std::vector<std::int32_t> values);
};

}  // namespace kelvane
