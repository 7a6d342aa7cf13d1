#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "SweepPlan.h"

namespace kelvane {

// The `plan` file of a kept sweep folder (SweepFolder): what decides the content of the
// files, one "option value" a line, in the options' names. A resumed sweep must ask for the
// same record; a sweep that drew its seed finds it here again.
struct PlanRecord {
    // The record of a plan whose table is the long one (`longTable`) and which writes a
    // summary (`withSummary`) or not.
    static std::string Of(const SweepPlan& plan, bool longTable, bool withSummary,
                          std::int64_t every = 1, std::int64_t snapshotEvery = 0);
    // The base seed a record names, nothing when it names none.
    static std::optional<std::uint32_t> Seed(const std::string& record);
    // "--chronons 2000 there, 3000 here" for the first option in which two records differ.
    static std::string FirstDifference(const std::string& kept, const std::string& asked);
};

}  // namespace kelvane
