#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "BatchRun.h"
#include "BatchSettings.h"
#include "RuleParameters.h"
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

// The values of the parameters of a run, in the order of kRuleParameters.
using ParameterValues = std::array<std::int32_t, kParameterCount>;

ParameterValues ValuesOf(const BatchSettings& settings);

}  // namespace kelvane
