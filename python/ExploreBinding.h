#pragma once

// Exploring a parameter space from Python: kelvane.sample(), the design of a Latin hypercube
// or Sobol sample over the values given, made by the batch runner's explore library, so that
// it is the design `kelvane-batch --sample METHOD:N --write-design FILE` writes; and sweep()'s
// design=, read as `--design FILE` reads a file.

#include <pybind11/pybind11.h>

#include <vector>

#include "SweepRequest.h"

namespace kelvane {

// Adds sample() to the module.
void RegisterExplore(pybind11::module_& module);

// The rows of sweep()'s design=: a mapping of columns (a dict of sequences or numpy arrays, a
// pandas.DataFrame, sample()'s result), one per parameter as the tables name them and an
// optional `runs`, checked by the design file's own reader (so refused as --design refuses,
// naming the row counted from 0). A parameter without a column keeps the request's single
// value. TypeError for something that is not a mapping of columns, ValueError for a refusal.
std::vector<DesignRow> ReadDesignArgument(const pybind11::handle& design,
                                          const SweepRequest& request);

// The design's columns as numpy arrays (switches as bools) in the parameter table's order,
// with `runs` when a row has its own replicates: what sample() returns, and what
// ReadDesignArgument reads back to the same rows.
pybind11::dict DesignColumns(const std::vector<DesignRow>& rows);

}  // namespace kelvane
