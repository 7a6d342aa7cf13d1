#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvane {

// A file the command writes, with the flag that names it. The path "-" stands for
// standard output.
struct NamedOutput {
    std::string flag;
    std::string path;
};

// The output as a message names it: 'path' in quotes, or "standard output" for "-".
std::string Shown(const NamedOutput& output);

// Checks the outputs before any run and returns the one line that refuses the command, or
// nothing. Each output is resolved to what it really is: an existing file by its device
// and inode (so a symbolic link, a hard link, "./x" and "/abs/x" are the same file, and
// "/dev/stdout" is whatever standard output is), a new one by its folder's real path and
// its name. Two outputs that are one file are refused naming both flags; so is an output
// that cannot be written: a folder, a missing folder, no permission. Nothing is written.
std::optional<std::string> RefusedOutputs(const std::vector<NamedOutput>& outputs);

}  // namespace kelvane
