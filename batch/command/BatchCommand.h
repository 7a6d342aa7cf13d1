#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "BatchError.h"

namespace kelvane {

// The whole command: reads the arguments and carries out the mode they ask for (a run or
// sweep, its dry run, a join, a plot from a table); output files appear only when
// complete. `out` stands for standard output, `err` for standard error; `errIsTerminal`
// allows the progress line. Returns the exit code (BatchExit, or 128 + the signal of an
// interruption); every error the modes throw becomes its line and its code here.
int BatchMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
              bool errIsTerminal);

}  // namespace kelvane
