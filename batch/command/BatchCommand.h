#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "BatchError.h"

namespace kelvane {

// Exit codes of kelvane-batch: 1 when a run or a write fails during the work, 2 when the
// command is refused before any run (and nothing was written or removed); an interrupted
// command ends with 128 + the signal.
enum BatchExit : int { kBatchOk = 0, kBatchWriteFailed = 1, kBatchBadInput = 2 };

// The whole command: reads the arguments and carries out the mode they ask for (a run or
// sweep, its dry run, a join, a plot from a table); output files appear only when
// complete. `out` stands for standard output, `err` for standard error; `errIsTerminal`
// allows the progress line. Returns the exit code (BatchExit, or 128 + the signal of an
// interruption); every error the modes throw becomes its line and its code here.
int BatchMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
              bool errIsTerminal);

}  // namespace kelvane
