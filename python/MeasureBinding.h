#pragma once

#include <pybind11/pybind11.h>

namespace kelvane {

// Adds kelvane.measure_field and Ocean.measures (Ocean bound before): the spatial measures
// of a field (batch/measures/), as the batch runner's --measures table has them.
void BindMeasures(pybind11::module_& module);

}  // namespace kelvane
