#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "BatchRun.h"
#include "SweepPlan.h"

namespace kelvane {

// The chart of one run: fish and sharks against chronon on the left, sharks against fish
// (the predator-prey cycle) on the right, the run's parameters and seed in the title.
class PopulationPlot {
public:
    // Long runs are thinned to at most this many points per series, evenly spaced and
    // always with the last cycle.
    static constexpr std::size_t kMaxPoints = 4000;

    static void WriteRun(std::ostream& out, const PlannedRun& run,
                         const std::vector<CycleCounts>& series);

    // "fish 50 %, sharks 3 %, fish breed 6, shark breed 12, fasting 3, variant 2 off".
    static std::string Describe(const BatchSettings& settings);

    // The indices of the cycles drawn when a series has `count` cycles.
    static std::vector<std::size_t> DrawnCycles(std::size_t count);

    static constexpr const char* kFishColour = "#1f6fb4";
    static constexpr const char* kSharkColour = "#d0342c";
};

}  // namespace kelvane
