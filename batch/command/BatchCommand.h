#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kelvane {

// Exit codes of kelvane-batch: 1 when a run or a write fails during the work, 2 when the
// command is refused before any run (and nothing was written or removed).
enum BatchExit : int { kBatchOk = 0, kBatchWriteFailed = 1, kBatchBadInput = 2 };

// The whole command: reads the arguments, runs the plan and writes the outputs; output
// files appear only when complete. `out` stands for standard output, `err` for standard
// error; `errIsTerminal` allows the progress line. Returns the exit code.
int BatchMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
              bool errIsTerminal);

}  // namespace kelvane
