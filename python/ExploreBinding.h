#pragma once

// Exploring a parameter space from Python: kelvane.sample(), the design of a Latin hypercube
// or Sobol sample over the values given, made by the batch runner's explore library, so that
// it is the design `kelvane-batch --sample METHOD:N --write-design FILE` writes.

#include <pybind11/pybind11.h>

namespace kelvane {

// Adds sample() to the module.
void RegisterExplore(pybind11::module_& module);

}  // namespace kelvane
