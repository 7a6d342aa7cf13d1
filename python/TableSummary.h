#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "TableBinding.h"

namespace kelvane {

// The summary of a table of runs, one row per planned run as kelvane-batch --summary
// writes it: the plan's columns (run, seed, the settings), then cycles, end, end_chronon and
// the minimum, maximum and mean of the fish and of the sharks after the settling cycles
// (NaN for a run without any). The rows of `table` (chronon, fish, sharks, and run unless
// the plan has a single run) are in run order, as the module makes them.
std::vector<NamedColumn> SummaryColumns(const pybind11::dict& table, const pybind11::dict& plan);

}  // namespace kelvane
