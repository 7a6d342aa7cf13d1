#pragma once

#include <string>
#include <vector>

#include "CallArguments.h"
#include "Rules.h"
#include "SettingValues.h"

namespace kelvane {

// The rules' keyword arguments of every call that takes settings, in the order of a
// sweep's columns: fish_percent, shark_percent, fish_breed, shark_breed, fasting, variant2.
const std::vector<std::string>& RuleKeywords();
// The same with their defaults, as a signature lists them ("fish_percent=50, ...").
std::string RuleParameters();
// The rules as a dict keyed by their keywords.
pybind11::dict SettingsOf(const Rules& rules);
// The rules' arguments of a call, None where not given.
RuleArguments RuleArgumentsOf(const CallArguments& arguments);

}  // namespace kelvane
