#pragma once

#include <pybind11/pybind11.h>

namespace kelvane {

// Adds kelvane.Ocean to the module: one world that Python steps, reads as numpy arrays,
// copies, pickles and shows, guarded against use from a second thread while it steps with
// the interpreter lock released.
void BindOcean(pybind11::module_& module);

}  // namespace kelvane
