#pragma once

#include <cstdint>
#include <string>

#include "RuleParameters.h"

namespace kelvane {

// How plots name a parameter and its values, from the names of kRuleParameters.
// "fish breed", "variant 2", "fish %".
std::string ParameterName(Parameter parameter);
// "fish breed 6", "sharks 3 %", "variant 2 on".
std::string ParameterText(Parameter parameter, std::int32_t value);
// Only the value: "6", "3 %", "on".
std::string ValueText(Parameter parameter, std::int32_t value);

}  // namespace kelvane
