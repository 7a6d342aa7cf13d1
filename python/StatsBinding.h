#pragma once

// The statistics of a sweep's replicates for Python: kelvane.stats(table) and
// SweepTable.stats(), the columns of kelvane-batch --stats.

#include <pybind11/pybind11.h>

namespace kelvane {

// Adds stats() to the module and as a method to its SweepTable (defined before this call).
void RegisterStats(pybind11::module_& module);

}  // namespace kelvane
