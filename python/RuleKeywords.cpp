#include "RuleKeywords.h"

namespace kelvane {

const std::vector<std::string>& RuleKeywords() {
    static const std::vector<std::string> keywords = {
        kFishPercentRange.name, kSharkPercentRange.name, kFishBreedRange.name,
        kSharkBreedRange.name,  kFastingRange.name,      "variant2"};
    return keywords;
}

std::string RuleParameters() {
    const Rules d;
    auto b = [](bool value) { return value ? "True" : "False"; };
    return "fish_percent=" + std::to_string(d.fishPercent) +
           ", shark_percent=" + std::to_string(d.sharkPercent) +
           ", fish_breed=" + std::to_string(d.fishBreed) +
           ", shark_breed=" + std::to_string(d.sharkBreed) +
           ", fasting=" + std::to_string(d.fasting) + ", variant2=" + b(d.variant2);
}

pybind11::dict SettingsOf(const Rules& rules) {
    using namespace pybind11::literals;
    return pybind11::dict("fish_percent"_a = rules.fishPercent,
                          "shark_percent"_a = rules.sharkPercent, "fish_breed"_a = rules.fishBreed,
                          "shark_breed"_a = rules.sharkBreed, "fasting"_a = rules.fasting,
                          "variant2"_a = rules.variant2);
}

RuleArguments RuleArgumentsOf(const CallArguments& a) {
    return {a["fish_percent"], a["shark_percent"], a["fish_breed"],
            a["shark_breed"],  a["fasting"],       a["variant2"]};
}

}  // namespace kelvane
