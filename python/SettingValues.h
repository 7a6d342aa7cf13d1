#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "RuleParameters.h"
#include "Rules.h"
#include "SweepRequest.h"

namespace kelvane {

// A whole-number argument as Python callers name it, and the values it accepts. The ranges
// are those of kelvane-batch's options, so that every value the module takes can be
// re-run there.
struct SettingRange {
    const char* name;
    std::int64_t low;
    std::int64_t high;
};

inline constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int64_t kUint32Max = std::numeric_limits<std::uint32_t>::max();

// A rule's keyword and limits, from the one table of parameters.
constexpr SettingRange RangeOf(Parameter parameter) {
    const RuleParameter& p = ParameterOf(parameter);
    return {p.column.data(), p.low, p.high};
}

inline constexpr SettingRange kSeedRange{"seed", 0, kUint32Max};
inline constexpr SettingRange kChrononsRange{"chronons", 0, kInt32Max};
inline constexpr SettingRange kStepCountRange{"count", 0, kInt32Max};
inline constexpr SettingRange kRunsRange{"runs", 1, kMaxRuns};
inline constexpr SettingRange kThreadsRange{"threads", 0, kMaxThreads};
inline constexpr SettingRange kFishPercentRange = RangeOf(Parameter::FishPercent);
inline constexpr SettingRange kSharkPercentRange = RangeOf(Parameter::SharkPercent);
inline constexpr SettingRange kFishBreedRange = RangeOf(Parameter::FishBreed);
inline constexpr SettingRange kSharkBreedRange = RangeOf(Parameter::SharkBreed);
inline constexpr SettingRange kFastingRange = RangeOf(Parameter::Fasting);

// A whole number within the range. Raises TypeError for anything that is not an integer
// (a bool, a float, a string, a sequence) and ValueError naming the setting and its range
// for an integer outside it, however large.
std::int64_t ReadWhole(pybind11::handle value, const SettingRange& range);
// True or False (Python's or numpy's); TypeError for anything else, 0 and 1 included.
bool ReadSwitch(pybind11::handle value, const char* name);

// For a sweep: a number, or a sequence of numbers (list, tuple, range, numpy array) taken
// in order. ValueError for an empty sequence or one that holds a value twice (as
// kelvane-batch refuses it, RepeatedValue); TypeError for a string, a set or a mapping.
std::vector<std::int32_t> ReadWholeValues(pybind11::handle value, const SettingRange& range);
std::vector<bool> ReadSwitchValues(pybind11::handle value, const char* name);

// The rules' arguments of a call, as passed, by parameter (the order of kRuleParameters);
// None (or a null object) stands for the value in the base rules.
using RuleArguments = std::array<pybind11::object, kParameterCount>;

// The base rules with the arguments that are not None; the extinction switch is the base's.
Rules ReadRules(const RuleArguments& arguments, const Rules& base);

}  // namespace kelvane
