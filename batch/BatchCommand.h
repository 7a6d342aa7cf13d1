#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kelvane {

// Exit codes of kelvane-batch.
enum BatchExit : int { kBatchOk = 0, kBatchWriteFailed = 1, kBatchBadInput = 2 };

// The whole command: reads the arguments, runs the plan and writes the outputs; output
// files appear only when complete. `out` stands for standard output, `err` for standard
// error; `errIsTerminal` allows the progress line. Returns the exit code.
int BatchMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
              bool errIsTerminal);

}  // namespace kelvane
