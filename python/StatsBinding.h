#pragma once

// The statistics of a sweep's replicates for Python: kelvane.stats(table) and
// SweepTable.stats(), the columns of kelvane-batch --stats.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <map>
#include <vector>

#include "StatsStream.h"

namespace kelvane {

// Adds stats() to the module and as a method to its SweepTable (defined before this call).
void RegisterStats(pybind11::module_& module);

// Feeds a sweep's table (a SweepTable or a mapping of its columns) into `stream` run by run,
// its rows held to the order kelvane-batch --from holds a table's rows to (ValueError
// naming the row otherwise). Returns each run's parameters, by run number.
std::map<std::int64_t, std::vector<std::int64_t>> FeedStats(const pybind11::object& table,
                                                            StatsStream& stream);

}  // namespace kelvane
