#pragma once

// Designs: the combinations a sweep runs when it does not run every combination of its
// values. Read from a design file, made from points of the unit cube over the values the
// options give, and written back as a design file.

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "RuleParameters.h"
#include "SweepRequest.h"
#include "UnitSample.h"

namespace kelvane::explore {

// The parameters given more than one value, in the parameter table's order: the dimensions
// of a sample over the ranges given.
std::vector<Parameter> VariedParameters(const SweepRequest& request);

// The value a unit coordinate u in [0, 1] picks from a parameter's values: the one at index
// floor(u * count), the last at u = 1. Every value of a list or a range is equally likely
// (a switch given as both: off below 0.5, on from it).
std::int32_t ValueAt(const std::vector<std::int32_t>& values, double u);

// One design row per point: the varied parameters take their coordinates in order, every
// other parameter its single value; runs 0 (the request's).
std::vector<DesignRow> DesignFromPoints(const SweepRequest& request, const UnitPoints& points);

// The distinct rows of a design in the order of their first appearance, and for every row
// given the index of its distinct row: points that round to the same combination share one.
struct DistinctDesign {
    std::vector<DesignRow> rows;
    std::vector<std::size_t> rowOf;
};
DistinctDesign Distinct(const std::vector<DesignRow>& rows);

// The points of a sample: `count` points of `method`, "lhs" (a Latin hypercube drawn from
// `seed`) or "sobol" (the Sobol sequence's first, no seed), in `d` dimensions.
UnitPoints SamplePoints(const std::string& method, std::size_t count, std::size_t d,
                        std::uint32_t seed);

// The design of a sample over the values the request gives: SamplePoints over its varied
// parameters, made rows, the points that fall on one combination once. Every host's
// sample; empty when no parameter is varied.
std::vector<DesignRow> SampleDesign(const SweepRequest& request, const std::string& method,
                                    std::size_t count, std::uint32_t seed);

// Reads a design file: a CSV header of parameter columns as the tables name them
// (fish_percent, ..., variant2) in any order and an optional `runs` column, then one row per
// combination. A parameter without a column takes the request's single value. Throws a
// Refusal naming `name` and the line for an unknown or repeated column, a missing or
// unreadable value, a value outside the parameter's limits, runs outside 1..`maxRuns`, a row
// given twice, or a file without rows.
std::vector<DesignRow> ReadDesign(std::istream& in, const std::string& name,
                                  const SweepRequest& request, std::int64_t maxRuns);

// How a design's refusals name where the fault is: the design as a whole, the place before a
// cause (given the line: 1 is the header), and a line within a cause (a duplicate's first).
// A file is named by its path and line; a host that hands its own table over as CSV lines
// names its rows instead.
struct DesignPlaces {
    std::string whole;
    std::function<std::string(std::int64_t line)> at;
    std::function<std::string(std::int64_t line)> line;
};

// ReadDesign, its refusals naming the places as `places` says.
std::vector<DesignRow> ReadDesign(std::istream& in, const DesignPlaces& places,
                                  const SweepRequest& request, std::int64_t maxRuns);

// Writes the rows as a design file that ReadDesign reads back to the same combinations: every
// parameter's column, and `runs` when a row has its own (`runs` for the rows without).
void WriteDesign(std::ostream& out, const std::vector<DesignRow>& rows, std::int64_t runs);

}  // namespace kelvane::explore
