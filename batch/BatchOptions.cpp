#include "BatchOptions.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <ostream>

namespace kelvane {

namespace {

// One row per option: the parser and the help are both made from this table.
struct OptionRow {
    const char* flag;
    const char* valueName;  // nullptr for a switch
    std::int64_t low;
    std::int64_t high;
    const char* help;
    std::function<void(BatchSettings&, std::int64_t)> apply;
};

const std::vector<OptionRow>& OptionTable() {
    static const std::vector<OptionRow> table = {
        {"--seed", "N", 0, std::numeric_limits<std::uint32_t>::max(),
         "seed of the random generator (default: milliseconds since midnight UTC)",
         [](BatchSettings& s, std::int64_t v) { s.seed = static_cast<std::uint32_t>(v); }},
        {"--chronons", "K", 0, std::numeric_limits<std::int32_t>::max(),
         "number of cycles to run (default 1000)",
         [](BatchSettings& s, std::int64_t v) { s.chronons = v; }},
        {"--fish-percent", "P", 1, std::numeric_limits<std::int32_t>::max(),
         "initial fish share of the field in percent (default 50)",
         [](BatchSettings& s, std::int64_t v) { s.fishPercent = static_cast<std::int32_t>(v); }},
        {"--shark-percent", "P", 1, std::numeric_limits<std::int32_t>::max(),
         "initial shark share of the field in percent (default 3)",
         [](BatchSettings& s, std::int64_t v) { s.sharkPercent = static_cast<std::int32_t>(v); }},
        {"--fish-breed", "T", 2, 255, "breeding age of fish (default 6)",
         [](BatchSettings& s, std::int64_t v) { s.fishBreed = static_cast<std::int32_t>(v); }},
        {"--shark-breed", "T", 2, 255, "breeding age of sharks (default 12)",
         [](BatchSettings& s, std::int64_t v) { s.sharkBreed = static_cast<std::int32_t>(v); }},
        {"--fasting", "T", 1, 255, "fasting counter at which a shark starves (default 3)",
         [](BatchSettings& s, std::int64_t v) { s.fasting = static_cast<std::int32_t>(v); }},
        {"--variant2", nullptr, 0, 0, "game variant 2: a meal lowers the fasting counter by 4",
         [](BatchSettings& s, std::int64_t) { s.variant2 = true; }},
        {"--no-stop", nullptr, 0, 0, "do not stop when the fish die out or fill the field",
         [](BatchSettings& s, std::int64_t) { s.noStop = true; }},
    };
    return table;
}

std::optional<std::int64_t> ParseWholeNumber(const std::string& text) {
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

ParsedArguments ParseBatchArguments(const std::vector<std::string>& arguments) {
    ParsedArguments parsed;
    auto fail = [&parsed](std::string message) {
        parsed.command = BatchCommand::Error;
        parsed.error = std::move(message);
        return parsed;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            parsed.command = BatchCommand::Help;
            return parsed;
        }
        if (argument == "--version") {
            parsed.command = BatchCommand::Version;
            return parsed;
        }
        const OptionRow* row = nullptr;
        for (const OptionRow& candidate : OptionTable()) {
            if (argument == candidate.flag) {
                row = &candidate;
            }
        }
        if (row == nullptr) {
            return fail("unknown option '" + argument + "' (see --help)");
        }
        if (row->valueName == nullptr) {
            row->apply(parsed.settings, 0);
            continue;
        }
        const std::string range = "a whole number from " + std::to_string(row->low) + " to " +
                                  std::to_string(row->high);
        if (i + 1 >= arguments.size()) {
            return fail(std::string(row->flag) + " needs a value: " + range);
        }
        const std::string& text = arguments[++i];
        const auto value = ParseWholeNumber(text);
        if (!value || *value < row->low || *value > row->high) {
            return fail(std::string(row->flag) + " takes " + range + ", not '" + text + "'");
        }
        row->apply(parsed.settings, *value);
    }
    return parsed;
}

void PrintBatchHelp(std::ostream& out) {
    out << "Usage: kelvane-batch [options]\n"
           "Runs the ocean without a window and prints chronon,fish,sharks as CSV, one row\n"
           "per cycle, as the window's labels would show them.\n\nOptions:\n";
    for (const OptionRow& row : OptionTable()) {
        std::string head = std::string("  ") + row.flag;
        if (row.valueName != nullptr) {
            head += std::string(" ") + row.valueName;
        }
        head.resize(std::max<std::size_t>(head.size() + 1, 22), ' ');
        out << head << row.help;
        if (row.valueName != nullptr) {
            out << "; " << row.low << ".." << row.high;
        }
        out << '\n';
    }
    out << "  --help              show this help\n"
           "  --version           show the version\n";
}

}  // namespace kelvane
