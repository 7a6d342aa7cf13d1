#pragma once

#include <pybind11/pybind11.h>

namespace kelvane {

// Adds Ocean.from_snapshot and Ocean.to_snapshot to the module's kelvane.Ocean (bound
// before): a world read from, or written to, a snapshot file in the layout the batch runner
// writes with --snapshots (SnapshotFile.h), its generator's state included, so that an
// ocean read back goes on exactly as the run would have.
void BindSnapshots(pybind11::module_& module);

}  // namespace kelvane
