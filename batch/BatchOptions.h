#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "BatchSettings.h"
#include "Rules.h"

namespace kelvane {

// Which part of a sweep this process runs: the runs whose number r has
// (r - 1) mod count == index - 1.
struct ShardChoice {
    std::int64_t index = 1;
    std::int64_t count = 1;
};

// Everything the command line (and a --config file) asks for. Each model parameter holds
// the values to sweep over, in the order given; a single value is a sweep of one. The
// defaults are those of one run's `BatchSettings` (and its `Rules`).
struct BatchRequest {
    std::optional<std::uint32_t> seed;  // none: drawn from the system's entropy source
    std::int64_t chronons = BatchSettings{}.chronons;
    std::vector<std::int32_t> fishPercent{Rules{}.fishPercent};
    std::vector<std::int32_t> sharkPercent{Rules{}.sharkPercent};
    std::vector<std::int32_t> fishBreed{Rules{}.fishBreed};
    std::vector<std::int32_t> sharkBreed{Rules{}.sharkBreed};
    std::vector<std::int32_t> fasting{Rules{}.fasting};
    std::vector<bool> variant2{Rules{}.variant2};
    bool noStop = !Rules{}.stopAtExtinction;
    std::int64_t runs = 1;            // replicates of every combination
    std::optional<unsigned> threads;  // none or 0: every core this process may use
    std::string outputPath = "-";     // "-": standard output
    std::string summaryPath;          // empty: no summary
    std::string plotPath;             // empty: no plot; .png, .pdf or .svg
    std::string fromPath;             // a table to plot instead of running anything
    ShardChoice shard;
    bool longTable = false;  // the long table (with run and seed) even for a single run
    bool quiet = false;
    std::int64_t progressSeconds = 0;    // 0: no progress lines where stderr is no terminal
    std::vector<std::string> joinParts;  // check and join these parts instead of running
    bool dryRun = false;                 // print the plan, run nothing, write nothing
    bool resume = false;                 // continue an interrupted sweep from its kept runs
};

enum class BatchCommand { Run, Help, Version, Error };

struct ParsedArguments {
    BatchCommand command = BatchCommand::Run;
    BatchRequest request;
    std::string error;  // one line naming the flag and what it accepts
};

// Reads the command line; `--config FILE` adds the options in FILE (INI or TOML, one
// `name = value` per line, names without the dashes) where the command line does not
// give them. An option given twice is refused.
ParsedArguments ParseBatchArguments(const std::vector<std::string>& arguments);

// Reads a value, a list ("3,4,5") or a range ("8:16" or "8:16:2", from:to[:step], the end
// included when the steps meet it) or a list of values and ranges, every value within
// low..high. Returns the values in order, or nothing with the reason in `problem`.
std::optional<std::vector<std::int64_t>> ParseValueList(const std::string& text, std::int64_t low,
                                                        std::int64_t high, std::string& problem);

// The help text, made from the same declarations the parser reads.
void PrintBatchHelp(std::ostream& out);

}  // namespace kelvane
