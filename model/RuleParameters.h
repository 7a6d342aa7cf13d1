#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "Rules.h"

namespace kelvane {

// The rules a host sets and a sweep varies, in the order of a sweep's run numbers: the
// fish percentage varies slowest, variant 2 fastest (before the replicate).
enum class Parameter { FishPercent, SharkPercent, FishBreed, SharkBreed, Fasting, Variant2 };

// How a sweep varies a parameter: whole numbers (a value, a list or a range), or a switch
// (off, on or both).
enum class Variation { Numbers, Switch };

// One parameter as every host names, limits and shows it: the one table that the batch
// runner's options, its tables, its plan record and its plots, the Python module and the
// window's limits read. Its default is the one in `Rules`. Adding a parameter: a field in
// `Rules`, a row here, and its values in the sweep's request.
struct RuleParameter {
    Parameter parameter;
    std::string_view flag;       // the command line's option and config name, no dashes
    std::string_view column;     // the tables' column, the Python module's keyword
    std::string_view name;       // as a plot shows it: "fish", "fish breed"
    std::string_view unit;       // after a value on a plot: " %" or nothing
    std::string_view valueName;  // the value in the help: "P", "T"
    std::string_view help;       // what it is, for the help
    std::int64_t low;
    std::int64_t high;
    Variation variation;
    std::int32_t (*get)(const Rules&);  // a switch reads as 0 or 1
    void (*set)(Rules&, std::int32_t);

    std::int32_t Default() const { return get(Rules{}); }
};

// Ages and the fasting counter are bytes in the world (see RuleLimits).
inline constexpr std::int64_t kByteRuleLimit = 255;
inline constexpr std::int64_t kPercentLimit = std::numeric_limits<std::int32_t>::max();

inline constexpr std::array<RuleParameter, 6> kRuleParameters = {{
    {Parameter::FishPercent, "fish-percent", "fish_percent", "fish", " %", "P",
     "initial fish share of the field in percent", RuleLimits::minPercent, kPercentLimit,
     Variation::Numbers, [](const Rules& r) { return r.fishPercent; },
     [](Rules& r, std::int32_t v) { r.fishPercent = v; }},
    {Parameter::SharkPercent, "shark-percent", "shark_percent", "sharks", " %", "P",
     "initial shark share of the field in percent", RuleLimits::minPercent, kPercentLimit,
     Variation::Numbers, [](const Rules& r) { return r.sharkPercent; },
     [](Rules& r, std::int32_t v) { r.sharkPercent = v; }},
    {Parameter::FishBreed, "fish-breed", "fish_breed", "fish breed", "", "T",
     "breeding age of fish", RuleLimits::minBreed, kByteRuleLimit, Variation::Numbers,
     [](const Rules& r) { return r.fishBreed; }, [](Rules& r, std::int32_t v) { r.fishBreed = v; }},
    {Parameter::SharkBreed, "shark-breed", "shark_breed", "shark breed", "", "T",
     "breeding age of sharks", RuleLimits::minBreed, kByteRuleLimit, Variation::Numbers,
     [](const Rules& r) { return r.sharkBreed; },
     [](Rules& r, std::int32_t v) { r.sharkBreed = v; }},
    {Parameter::Fasting, "fasting", "fasting", "fasting", "", "T",
     "fasting counter at which a shark starves", RuleLimits::minFasting, kByteRuleLimit,
     Variation::Numbers, [](const Rules& r) { return r.fasting; },
     [](Rules& r, std::int32_t v) { r.fasting = v; }},
    {Parameter::Variant2, "variant2", "variant2", "variant 2", "", "[both]",
     "game variant 2: a meal lowers the fasting counter by 4; 'both' runs with and without", 0, 1,
     Variation::Switch, [](const Rules& r) { return r.variant2 ? 1 : 0; },
     [](Rules& r, std::int32_t v) { r.variant2 = v != 0; }},
}};

inline constexpr std::size_t kParameterCount = kRuleParameters.size();

// Each row stands at its parameter's place, so that ParameterOf is an index.
static_assert([] {
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        if (static_cast<std::size_t>(kRuleParameters[i].parameter) != i) {
            return false;
        }
    }
    return true;
}());

// The parameters alone, in run-number order.
inline constexpr std::array<Parameter, kParameterCount> kParameters = [] {
    std::array<Parameter, kParameterCount> parameters{};
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        parameters[i] = kRuleParameters[i].parameter;
    }
    return parameters;
}();

constexpr const RuleParameter& ParameterOf(Parameter parameter) {
    return kRuleParameters[static_cast<std::size_t>(parameter)];
}

}  // namespace kelvane
