#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "BatchRun.h"
#include "BatchSettings.h"
#include "RunSummary.h"

namespace kelvane {

// A run as a plot sees it: its number in its sweep, its seed and its parameters.
struct PlotRun {
    std::int64_t number = 1;
    std::uint32_t seed = 0;
    BatchSettings settings;
    // False for a run read from a three-column table alone: its seed and parameters are
    // not known, and the plot says so instead of showing defaults.
    bool described = true;
};

// What a run's summary row says about it, when the plot is given one instead of working
// it out from the cycles.
struct RunOutcome {
    std::int64_t cycles = 0;
    RunEnd end = RunEnd::RanOut;
    std::int32_t endChronon = 0;
    std::optional<double> fishMean;
    std::optional<double> sharksMean;
};

// The input of a plot: runs in run order, each run's cycles in chronon order, starting at
// chronon 1. Live runs and tables read back feed the same stream, so a plot drawn while
// running and one drawn from its table are the same.
class RunStream {
public:
    virtual ~RunStream() = default;
    virtual void BeginRun(const PlotRun& run) = 0;
    virtual void Cycle(const CycleCounts& counts) = 0;
    // `known`: the run's summary row, when the caller has one.
    virtual void EndRun(const std::optional<RunOutcome>& known = std::nullopt) = 0;
};

// The six parameters that a sweep can vary, in the order of its run numbers.
enum class Parameter { FishPercent, SharkPercent, FishBreed, SharkBreed, Fasting, Variant2 };
inline constexpr std::array<Parameter, 6> kParameters = {
    Parameter::FishPercent, Parameter::SharkPercent, Parameter::FishBreed,
    Parameter::SharkBreed,  Parameter::Fasting,      Parameter::Variant2};

using ParameterValues = std::array<std::int32_t, 6>;

ParameterValues ValuesOf(const BatchSettings& settings);
// "fish breed", "variant 2", ...
std::string ParameterName(Parameter parameter);
// "fish breed 6", "sharks 3 %", "variant 2 on".
std::string ParameterText(Parameter parameter, std::int32_t value);
// Only the value: "6", "3 %", "on".
std::string ValueText(Parameter parameter, std::int32_t value);

}  // namespace kelvane
