#pragma once

#include <iosfwd>

#include "BatchOptions.h"

namespace kelvane {

// A run or a sweep, and its dry run: plans the runs (drawing the base seed when none is
// given, finding what an interrupted sweep kept beside -o FILE), runs them, writes the
// table, the summary and the plot, and commits them once all are complete. `--dry-run`
// prints the plan instead and writes nothing. Throws a BatchError: a Refusal before any
// run, a WriteFailure or Interrupted during the work, its line saying what is kept for
// --resume.
void RunSweep(const BatchRequest& request, std::ostream& out, std::ostream& err,
              bool errIsTerminal);

}  // namespace kelvane
