/*
 * Turns the values read from the settings edits into rules and run flags, replacing each value
 * below its lower limit by its default.
 */
#include "EditSettings.h"

#include <algorithm>

#include "RuleArithmetic.h"
#include "RuleParameters.h"

namespace kelvane {

namespace {

// A breeding age must fit the animals' 8-bit ages: the limit every host takes.
constexpr auto MaxBreedTime = static_cast<std::int32_t>(ParameterOf(Parameter::FishBreed).high);

// With lowest 1, a value of 0 gives the fallback and a value of 5 stays 5.
std::int32_t OrFallback(std::int32_t value, std::int32_t lowest, std::int32_t fallback) {
    return value < lowest ? fallback : value;
}

}  // namespace

void ApplyEditValues(const EditValues& values, Rules& rules, RunFlags& flags) {
    const Rules defaults;
    rules.fishPercent =
        OrFallback(values.fishPercent, RuleLimits::minPercent, defaults.fishPercent);
    rules.sharkPercent =
        OrFallback(values.sharkPercent, RuleLimits::minPercent, defaults.sharkPercent);
    // The clamp follows the fallback, so an oversized breeding age becomes MaxBreedTime instead of
    // the default.
    rules.fishBreed = std::min(
        OrFallback(values.fishBreed, RuleLimits::minBreed, defaults.fishBreed), MaxBreedTime);
    rules.sharkBreed = std::min(
        OrFallback(values.sharkBreed, RuleLimits::minBreed, defaults.sharkBreed), MaxBreedTime);
    // FastingLimit is applied before the check, so the lower limit and the fallback act on its
    // result.
    rules.fasting =
        OrFallback(FastingLimit(values.fasting), RuleLimits::minFasting, defaults.fasting);
    flags.StepWidth = OrFallback(values.stepWidth, 1, RunFlags{}.StepWidth);
}

}  // namespace kelvane
