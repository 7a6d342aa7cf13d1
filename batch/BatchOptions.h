#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

// What a batch run is asked to do; the defaults are the window's starting settings.
struct BatchSettings {
    std::optional<std::uint32_t> seed;  // none: milliseconds since midnight UTC
    std::int64_t chronons = 1000;
    std::int32_t fishPercent = 50;
    std::int32_t sharkPercent = 3;
    std::int32_t fishBreed = 6;
    std::int32_t sharkBreed = 12;
    std::int32_t fasting = 3;
    bool variant2 = false;
    bool noStop = false;
};

enum class BatchCommand { Run, Help, Version, Error };

struct ParsedArguments {
    BatchCommand command = BatchCommand::Run;
    BatchSettings settings;
    std::string error;  // one line naming the flag and what it accepts
};

ParsedArguments ParseBatchArguments(const std::vector<std::string>& arguments);

// The help text, made from the same table the parser reads.
void PrintBatchHelp(std::ostream& out);

}  // namespace kelvane
