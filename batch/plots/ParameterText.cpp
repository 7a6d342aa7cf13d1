/*
 * Turns a parameter and a value into plot text from its RuleParameter entry: the name with its
 * unit, the value with its unit, or on and off for a switch.
 */
#include "ParameterText.h"

namespace kelvane {

std::string ParameterName(Parameter parameter) {
    const RuleParameter& p = ParameterOf(parameter);
    return std::string(p.name).append(p.unit);
}

std::string ValueText(Parameter parameter, std::int32_t value) {
    const RuleParameter& p = ParameterOf(parameter);
    if (p.variation == Variation::Switch) {
        return value != 0 ? "on" : "off";
    }
    return std::to_string(value).append(p.unit);
}

std::string ParameterText(Parameter parameter, std::int32_t value) {
    return std::string(ParameterOf(parameter).name) + " " + ValueText(parameter, value);
}

}  // namespace kelvane
