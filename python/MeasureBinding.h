#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "SweepPlan.h"
#include "SweepRuns.h"

namespace kelvane {

// Adds kelvane.measure_field and Ocean.measures (Ocean bound before): the spatial measures
// of a field (batch/measures/), as the batch runner's --measures table has them.
void BindMeasures(pybind11::module_& module);

// What run's and sweep's `measure` and `measure_every` ask for (their names in `call`'s
// messages): nothing selected when neither is given; all measures when only measure_every is.
SweepMeasuring ReadMeasuring(const pybind11::object& measure, const pybind11::object& every,
                             const char* call);
// The measures of the plan's runs as a table of the batch runner's --measures columns (run
// columns, chronon, fish, sharks, the selected measures; NaN for an empty cell), one row per
// run and measured chronon.
pybind11::object MakeMeasuresTable(const SweepPlan& plan,
                                   const std::vector<std::vector<MeasuredChronon>>& measured,
                                   const MeasureSelection& selection, const pybind11::dict& record);

}  // namespace kelvane
