/*
 * Turns a run's settings into the six parameter values in kParameters order, and into the labels
 * plots use for parameter names and values.
 */
#include "RunStream.h"

namespace kelvane {

ParameterValues ValuesOf(const BatchSettings& s) {
    // Variant 2 becomes 1 or 0, so all six values fit one int32 array.
    return {s.fishPercent, s.sharkPercent, s.fishBreed,
            s.sharkBreed,  s.fasting,      s.variant2 ? 1 : 0};
}

std::string ParameterName(Parameter parameter) {
    switch (parameter) {
        case Parameter::FishPercent:
            return "fish %";
        case Parameter::SharkPercent:
            return "sharks %";
        case Parameter::FishBreed:
            return "fish breed";
        case Parameter::SharkBreed:
            return "shark breed";
        case Parameter::Fasting:
            return "fasting";
        case Parameter::Variant2:
            // Breaks to the return below, which also covers any value outside the enum.
            break;
    }
    return "variant 2";
}

std::string ValueText(Parameter parameter, std::int32_t value) {
    switch (parameter) {
        case Parameter::FishPercent:
        case Parameter::SharkPercent:
            return std::to_string(value) + " %";
        case Parameter::Variant2:
            return value != 0 ? "on" : "off";
        default:
            return std::to_string(value);
    }
}

std::string ParameterText(Parameter parameter, std::int32_t value) {
    switch (parameter) {
        case Parameter::FishPercent:
            // Fish and sharks use short names so the percent sign shows once: "fish 30 %" rather
            // than "fish % 30 %".
            return "fish " + ValueText(parameter, value);
        case Parameter::SharkPercent:
            return "sharks " + ValueText(parameter, value);
        default:
            return ParameterName(parameter) + " " + ValueText(parameter, value);
    }
}

}  // namespace kelvane
