#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <utility>
#include <vector>

namespace kelvane {

// One named column of a table.
using NamedColumn = std::pair<std::string, pybind11::array>;

// The kinds of table the module hands out.
enum class TableKind {
    Run,      // one run's counts per cycle, with the run's seed and settings
    Sweep,    // a sweep's long table, one row per run and cycle
    Summary,  // one row per run, as kelvane-batch --summary writes them
    Columns,  // some columns of another table
};

// Adds the table types to the module. A table is a read-only mapping of column names to
// numpy columns of equal length: a dict that refuses changes (so that pandas, dict() and
// every mapping-minded function take it as one), whose columns are read-only arrays and
// whose attributes say what made it (seed, settings, chronons).
void BindTables(pybind11::module_& module);

// A new table of that kind with the columns, in order; the columns are made read-only.
// `record` holds what the table knows beyond its columns, read by its attributes:
//   every kind:  "chronons", "stop_at_extinction";
//   Run:         "seed", "settings" (name: value);
//   Sweep:       "base_seed", "runs", "settings" (name: list of values);
//   Run, Sweep:  "plan", the columns of one row per run (run, seed, the settings), which
//                summary() and seeds read.
pybind11::object MakeTable(TableKind kind, const std::vector<NamedColumn>& columns,
                           const pybind11::dict& record);

}  // namespace kelvane
