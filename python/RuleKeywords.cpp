/*
 * Turns the shared table of rule parameters, kRuleParameters, into what Python calls use: the
 * keyword names, a signature text of the defaults, a dict of a rule set, and a call's arguments
 * indexed by parameter.
 */
#include "RuleKeywords.h"

#include "RuleParameters.h"

namespace kelvane {

const std::vector<std::string>& RuleKeywords() {
    // Built once, on the first call, and kept for the life of the program, so callers may hold the
    // returned reference.
    static const std::vector<std::string> keywords = [] {
        std::vector<std::string> names;
        for (const RuleParameter& p : kRuleParameters) {
            names.emplace_back(p.column);
        }
        return names;
    }();
    return keywords;
}

// A switch's value as Python writes it, a number's in decimal.
namespace {
pybind11::object ValueOf(const RuleParameter& p, const Rules& rules) {
    const std::int32_t value = p.get(rules);
    if (p.variation == Variation::Switch) {
        return pybind11::bool_(value != 0);
    }
    return pybind11::int_(value);
}
}  // namespace

std::string RuleParameters() {
    std::string text;
    for (const RuleParameter& p : kRuleParameters) {
        // The defaults come from a default-constructed Rules. ValueOf prints switches as True or
        // False, so the text reads like a Python signature.
        text += (text.empty() ? "" : ", ") + std::string(p.column) + "=" +
                std::string(pybind11::str(ValueOf(p, Rules{})));
    }
    return text;
}

pybind11::dict SettingsOf(const Rules& rules) {
    pybind11::dict settings;
    for (const RuleParameter& p : kRuleParameters) {
        settings[pybind11::str(std::string(p.column))] = ValueOf(p, rules);
    }
    return settings;
}

RuleArguments RuleArgumentsOf(const CallArguments& a) {
    RuleArguments arguments;
    for (const RuleParameter& p : kRuleParameters) {
        // Indexed by the parameter's enum value, as ReadRules looks them up, not by position in
        // the table.
        arguments[static_cast<std::size_t>(p.parameter)] = a[std::string(p.column)];
    }
    return arguments;
}

}  // namespace kelvane
