#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

// Which part of a sweep this process runs: the runs whose number r has
// (r - 1) mod count == index - 1.
struct ShardChoice {
    std::int64_t index = 1;
    std::int64_t count = 1;
};

// Everything the command line asks for. Each model parameter holds the values to sweep
// over, in the order given; a single value is a sweep of one.
struct BatchRequest {
    std::optional<std::uint32_t> seed;  // none: milliseconds since midnight UTC
    std::int64_t chronons = 1000;
    std::vector<std::int32_t> fishPercent{50};
    std::vector<std::int32_t> sharkPercent{3};
    std::vector<std::int32_t> fishBreed{6};
    std::vector<std::int32_t> sharkBreed{12};
    std::vector<std::int32_t> fasting{3};
    std::vector<bool> variant2{false};
    bool noStop = false;
    std::int64_t runs = 1;            // replicates of every combination
    std::optional<unsigned> threads;  // none: every core
    std::string outputPath = "-";     // "-": standard output
    std::string summaryPath;          // empty: no summary
    std::string plotPath;             // empty: no plot
    ShardChoice shard;
    bool quiet = false;
};

enum class BatchCommand { Run, Help, Version, Error };

struct ParsedArguments {
    BatchCommand command = BatchCommand::Run;
    BatchRequest request;
    std::string error;  // one line naming the flag and what it accepts
};

ParsedArguments ParseBatchArguments(const std::vector<std::string>& arguments);

// Reads a value, a list ("3,4,5") or a range ("8:16" or "8:16:2", from:to[:step], the end
// included when the steps meet it) or a list of values and ranges, every value within
// low..high. Returns the values in order, or nothing with the reason in `problem`.
std::optional<std::vector<std::int64_t>> ParseValueList(const std::string& text, std::int64_t low,
                                                        std::int64_t high, std::string& problem);

// The help text, made from the same table the parser reads.
void PrintBatchHelp(std::ostream& out);

}  // namespace kelvane
