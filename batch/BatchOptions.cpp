/*
 * Turns the arguments of kelvane-batch into a BatchRequest and prints its help, both driven by one
 * table of option rows. Each row gives the flag, an optional alias, how its value is written, its
 * inclusive bounds, its help text and an apply function that stores the value in the request.
 * ParseBatchArguments reads the arguments left to right, finds each one's row, reads and checks
 * the value by its kind, then calls apply; a repeated option simply overwrites the earlier value.
 * Rules spanning several options are checked after the loop: distinct output paths, --shard
 * needing --seed, and a run total that fits in 32 bits.
 */
#include "BatchOptions.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <ostream>

namespace kelvane {

namespace {

// How the value of an option is written.
enum class ValueKind {
    None,     // a switch
    Number,   // one whole number within low..high
    Values,   // a value, a list or a range, each within low..high
    Variant,  // a switch that may be followed by "both"
    Path,     // a file name; "-" only where the help says so
    Shard,    // i/n
};

// A value as read, handed to the row's apply.
struct OptionValue {
    // For Number one entry, for Values the expanded list, for Shard exactly {i, n}; otherwise
    // empty.
    std::vector<std::int64_t> numbers;
    // For Path the file name; for Variant either "both" or empty.
    std::string text;
};

// One row per option: the parser and the help are both made from this table.
struct OptionRow {
    const char* flag;
    const char* alias;      // nullptr when there is none
    const char* valueName;  // nullptr for a switch
    ValueKind kind;
    // Inclusive bounds, checked for Number values, every Values element and the n of a Shard; the
    // help shows them for Number and Values.
    std::int64_t low;
    std::int64_t high;
    const char* help;
    // Called once per occurrence of the flag, so the last occurrence decides the request's value.
    std::function<void(BatchRequest&, const OptionValue&)> apply;
};

// Every row that uses this has bounds between 1 and kInt32Max, so the cast keeps each value
// unchanged.
std::vector<std::int32_t> Narrow(const std::vector<std::int64_t>& values) {
    std::vector<std::int32_t> narrow;
    narrow.reserve(values.size());
    for (const std::int64_t v : values) {
        narrow.push_back(static_cast<std::int32_t>(v));
    }
    return narrow;
}

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Built once on first use; both the parser and the help walk it, so this order is also the order
// of the help.
const std::vector<OptionRow>& OptionTable() {
    static const std::vector<OptionRow> table = {
        {"--seed", nullptr, "N", ValueKind::Number, 0, std::numeric_limits<std::uint32_t>::max(),
         "seed of the random generator (default: milliseconds since midnight UTC); in a sweep "
         "the seed of every run is derived from it",
         [](BatchRequest& r, const OptionValue& v) {
             // The Number bounds 0..UINT32_MAX make this cast lossless.
             r.seed = static_cast<std::uint32_t>(v.numbers.front());
         }},
        {"--chronons", nullptr, "K", ValueKind::Number, 0, kInt32Max,
         "number of cycles of every run (default 1000)",
         [](BatchRequest& r, const OptionValue& v) { r.chronons = v.numbers.front(); }},
        {"--fish-percent", nullptr, "P", ValueKind::Values, 1, kInt32Max,
         "initial fish share of the field in percent (default 50)",
         [](BatchRequest& r, const OptionValue& v) { r.fishPercent = Narrow(v.numbers); }},
        {"--shark-percent", nullptr, "P", ValueKind::Values, 1, kInt32Max,
         "initial shark share of the field in percent (default 3)",
         [](BatchRequest& r, const OptionValue& v) { r.sharkPercent = Narrow(v.numbers); }},
        {"--fish-breed", nullptr, "T", ValueKind::Values, 2, 255,
         "breeding age of fish (default 6)",
         [](BatchRequest& r, const OptionValue& v) { r.fishBreed = Narrow(v.numbers); }},
        {"--shark-breed", nullptr, "T", ValueKind::Values, 2, 255,
         "breeding age of sharks (default 12)",
         [](BatchRequest& r, const OptionValue& v) { r.sharkBreed = Narrow(v.numbers); }},
        {"--fasting", nullptr, "T", ValueKind::Values, 1, 255,
         "fasting counter at which a shark starves (default 3)",
         [](BatchRequest& r, const OptionValue& v) { r.fasting = Narrow(v.numbers); }},
        {"--variant2", nullptr, "[both]", ValueKind::Variant, 0, 0,
         "game variant 2: a meal lowers the fasting counter by 4; 'both' runs with and without",
         [](BatchRequest& r, const OptionValue& v) {
             // Without "both" only variant 2 runs; with it two values, which makes the request a
             // sweep.
             r.variant2 =
                 v.text == "both" ? std::vector<bool>{false, true} : std::vector<bool>{true};
         }},
        {"--no-stop", nullptr, nullptr, ValueKind::None, 0, 0,
         "do not stop when the fish die out or fill the field",
         [](BatchRequest& r, const OptionValue&) { r.noStop = true; }},
        {"--runs", nullptr, "R", ValueKind::Number, 1, 1000000,
         "replicates of every combination, each with its own seed (default 1)",
         [](BatchRequest& r, const OptionValue& v) { r.runs = v.numbers.front(); }},
        {"--output", "-o", "FILE", ValueKind::Path, 0, 0,
         "write the CSV to FILE instead of standard output ('-': standard output)",
         [](BatchRequest& r, const OptionValue& v) { r.outputPath = v.text; }},
        {"--summary", nullptr, "FILE", ValueKind::Path, 0, 0,
         "write one row per run: parameters, seed, how it ended, population statistics",
         [](BatchRequest& r, const OptionValue& v) { r.summaryPath = v.text; }},
        {"--plot", nullptr, "FILE.svg", ValueKind::Path, 0, 0,
         "draw the populations as SVG: over time and as a phase plot for one run, one small "
         "chart per combination (mean over replicates) for a sweep",
         [](BatchRequest& r, const OptionValue& v) { r.plotPath = v.text; }},
        {"--threads", nullptr, "N", ValueKind::Number, 1, 1024,
         "runs in parallel (default: every core)",
         [](BatchRequest& r, const OptionValue& v) {
             r.threads = static_cast<unsigned>(v.numbers.front());
         }},
        {"--shard", nullptr, "i/n", ValueKind::Shard, 1, kInt32Max,
         "run only every n-th run from run i on (runs i, i+n, i+2n, ...), with the numbers "
         "and seeds they have in the whole sweep (needs --seed)",
         [](BatchRequest& r, const OptionValue& v) {
             // numbers[0] is i and numbers[1] is n, as the Shard case fills them.
             r.shard = ShardChoice{v.numbers[0], v.numbers[1]};
         }},
        {"--quiet", "-q", nullptr, ValueKind::None, 0, 0,
         "no progress line on a terminal (errors are still shown)",
         [](BatchRequest& r, const OptionValue&) { r.quiet = true; }},
    };
    return table;
}

// from_chars for int64 takes an optional leading minus but no plus, space or base prefix, and the
// whole text must be consumed: "12x" and "" give nullopt, as does a value beyond int64. Negative
// numbers pass here and are left to the callers' bounds.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text) {
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

// Always returns at least one part: "" gives one empty part, and "1,,3" gives "1", "", "3", so a
// missing value stays visible to the caller.
std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        // When no separator follows, npos as the length takes the rest of the text.
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

std::string AcceptedRange(const OptionRow& row) {
    return "a whole number from " + std::to_string(row.low) + " to " + std::to_string(row.high);
}

}  // namespace

// Each comma-separated item is one value, from:to, or from:to:step, expanded in order with
// duplicates kept. Example: "2,5:9:2" with bounds 2..255 gives 2, 5, 7, 9.
std::optional<std::vector<std::int64_t>> ParseValueList(const std::string& text, std::int64_t low,
                                                        std::int64_t high, std::string& problem) {
    // A sweep beyond this many values of one parameter is a typing error, not a plan.
    constexpr std::int64_t kMaxValues = 1000000;
    std::vector<std::int64_t> values;
    for (const std::string_view item : SplitAt(text, ',')) {
        const std::vector<std::string_view> bounds = SplitAt(item, ':');
        // Four or more colon parts, as in "1:2:3:4", are refused.
        if (bounds.size() > 3) {
            problem = "a range is from:to or from:to:step";
            return std::nullopt;
        }
        std::vector<std::int64_t> numbers;
        for (const std::string_view bound : bounds) {
            const auto number = ParseWholeNumber(bound);
            if (!number) {
                // An empty part, as in "5:" or a trailing comma, is reported as missing rather
                // than as not a number.
                problem = bound.empty() ? std::string("a value is missing")
                                        : std::string(bound).append(" is not a whole number");
                return std::nullopt;
            }
            numbers.push_back(*number);
        }
        const std::int64_t from = numbers[0];
        // A single value becomes the range value:value with step 1, so it yields exactly one
        // number.
        const std::int64_t to = numbers.size() > 1 ? numbers[1] : from;
        const std::int64_t step = numbers.size() > 2 ? numbers[2] : 1;
        if (step <= 0) {
            problem = "the step of a range must be at least 1";
            return std::nullopt;
        }
        if (from > to) {
            problem = std::string("the range ").append(item).append(" is empty");
            return std::nullopt;
        }
        // Checking only the ends is enough: every expanded value lies between from and to.
        if (from < low || to > high) {
            problem = "out of range";
            return std::nullopt;
        }
        // The item's count is checked before it is expanded, so a huge range is refused without
        // filling memory. Example: "1:2000001" counts 2000001 values, over the limit.
        if ((to - from) / step + 1 + static_cast<std::int64_t>(values.size()) > kMaxValues) {
            problem = "more than " + std::to_string(kMaxValues) + " values";
            return std::nullopt;
        }
        for (std::int64_t v = from; v <= to; v += step) {
            values.push_back(v);
        }
    }
    return values;
}

// Every element is read as an option or its value, so the program's name must not be among the
// arguments.
ParsedArguments ParseBatchArguments(const std::vector<std::string>& arguments) {
    ParsedArguments parsed;
    // Marks the result as an error and returns a copy for the caller to return at once.
    auto fail = [&parsed](std::string message) {
        parsed.command = BatchCommand::Error;
        parsed.error = std::move(message);
        return parsed;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Help and version end the reading at once: options after them are never checked, but an
        // invalid one before them has already failed.
        if (argument == "--help" || argument == "-h") {
            parsed.command = BatchCommand::Help;
            return parsed;
        }
        if (argument == "--version") {
            parsed.command = BatchCommand::Version;
            return parsed;
        }
        const OptionRow* row = nullptr;
        // Only exact matches count, so "--seed=5" is an unknown option; the value must be the next
        // argument.
        for (const OptionRow& candidate : OptionTable()) {
            if (argument == candidate.flag ||
                (candidate.alias != nullptr && argument == candidate.alias)) {
                row = &candidate;
            }
        }
        if (row == nullptr) {
            return fail("unknown option '" + argument + "' (see --help)");
        }
        const std::string flag = argument;
        OptionValue value;
        switch (row->kind) {
            case ValueKind::None:
                break;
            case ValueKind::Variant:
                // Only the exact word "both" is taken as the value; anything else is read as the
                // next option.
                if (i + 1 < arguments.size() && arguments[i + 1] == "both") {
                    value.text = arguments[++i];
                }
                break;
            case ValueKind::Number: {
                if (i + 1 >= arguments.size()) {
                    return fail(flag + " needs a value: " + AcceptedRange(*row));
                }
                const std::string& text = arguments[++i];
                const auto number = ParseWholeNumber(text);
                if (!number || *number < row->low || *number > row->high) {
                    return fail(flag + " takes " + AcceptedRange(*row) + ", not '" + text + "'");
                }
                value.numbers.push_back(*number);
                break;
            }
            case ValueKind::Values: {
                const std::string accepts =
                    AcceptedRange(*row) + " (or a list a,b,c or a range from:to[:step] of them)";
                if (i + 1 >= arguments.size()) {
                    return fail(flag + " needs a value: " + accepts);
                }
                const std::string& text = arguments[++i];
                std::string problem;
                auto numbers = ParseValueList(text, row->low, row->high, problem);
                if (!numbers) {
                    return fail(flag + " takes " + accepts + ", not '" + text + "': " + problem);
                }
                value.numbers = std::move(*numbers);
                break;
            }
            case ValueKind::Path:
                // Whatever the next argument is, even one starting with '-', is taken as the file
                // name; only an empty one is refused.
                if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                    return fail(flag + " needs a file name");
                }
                value.text = arguments[++i];
                // Among the Path rows only --output has an alias, so "-" is accepted for -o and
                // --output alone.
                if (value.text == "-" && row->alias == nullptr) {
                    return fail(flag + " needs a file name; only -o writes to standard output");
                }
                break;
            case ValueKind::Shard: {
                const std::string accepts = "i/n with 1 <= i <= n, e.g. 2/8";
                if (i + 1 >= arguments.size()) {
                    return fail(flag + " needs a value: " + accepts);
                }
                const std::string& text = arguments[++i];
                const std::vector<std::string_view> parts = SplitAt(text, '/');
                // Exactly one slash is required: "2/8/1" and "2" both leave index and count empty.
                const auto index = parts.size() == 2 ? ParseWholeNumber(parts[0]) : std::nullopt;
                const auto count = parts.size() == 2 ? ParseWholeNumber(parts[1]) : std::nullopt;
                // n must lie within the row's bounds 1..kInt32Max and i within 1..n; "0/4" and
                // "5/4" are refused.
                if (!index || !count || *count < row->low || *count > row->high || *index < 1 ||
                    *index > *count) {
                    return fail(flag + " takes " + accepts + ", not '" + text + "'");
                }
                value.numbers = {*index, *count};
                break;
            }
        }
        row->apply(parsed.request, value);
    }

    const BatchRequest& r = parsed.request;
    // Paths are compared as written text.
    if (!r.summaryPath.empty() && r.summaryPath == r.outputPath) {
        return fail("--summary names the same file as -o: '" + r.summaryPath + "'");
    }
    if (!r.plotPath.empty() && (r.plotPath == r.outputPath || r.plotPath == r.summaryPath)) {
        return fail("--plot names the same file as -o or --summary: '" + r.plotPath + "'");
    }
    // A count of 1 ("1/1") runs the whole plan and needs no seed.
    if (r.shard.count > 1 && !r.seed) {
        return fail("--shard needs --seed, so that every shard derives the same run seeds");
    }
    // Run numbers are written as 32-bit integers and every run has its own seed.
    long double total = static_cast<long double>(r.runs);
    for (const std::size_t size : {r.fishPercent.size(), r.sharkPercent.size(), r.fishBreed.size(),
                                   r.sharkBreed.size(), r.fasting.size(), r.variant2.size()}) {
        total *= static_cast<long double>(size);
    }
    if (total > static_cast<long double>(kInt32Max)) {
        return fail("--runs: the sweep would have more than " + std::to_string(kInt32Max) +
                    " runs");
    }
    return parsed;
}

// Option lines come from the table in its order; help and version are not rows and are written
// last by hand.
void PrintBatchHelp(std::ostream& out) {
    out << "Usage: kelvane-batch [options]\n"
           "Runs the ocean without a window. One run prints chronon,fish,sharks as CSV, one\n"
           "row per cycle, as the window's labels would show them. A list or a range for a\n"
           "parameter, --runs or --variant2 both make a sweep: every combination times every\n"
           "replicate is one run, and the CSV gets one row per run and cycle:\n"
           "run,seed,fish_percent,shark_percent,fish_breed,shark_breed,fasting,variant2,"
           "chronon,fish,sharks\n\nOptions:\n";
    static constexpr std::size_t kHeadWidth = 22;
    static constexpr std::size_t kLineWidth = 79;
    // Writes one option: its head, then its description wrapped at word boundaries.
    auto entry = [&out](std::string head, const std::string& text) {
        // The head is padded to 22 columns, or to one column past its length when longer, so at
        // least one space separates it from the text. Example: "  --fish-percent P" has 18
        // characters and is padded to 22.
        head.resize(std::max(head.size() + 1, kHeadWidth), ' ');
        std::string line = head;
        std::size_t start = 0;
        bool first = true;
        while (start < text.size()) {
            std::size_t end = text.find(' ', start);
            end = end == std::string::npos ? text.size() : end;
            const std::string word = text.substr(start, end - start);
            // A word opens a new line only when it is not the first on the current one, so a word
            // longer than the line is still written whole.
            if (!first && line.size() + 1 + word.size() > kLineWidth) {
                out << line << '\n';
                // Continuation lines are indented to the head width so the descriptions stay in
                // one column.
                line = std::string(kHeadWidth, ' ');
                first = true;
            }
            line += (first ? "" : " ") + word;
            first = false;
            start = end + 1;
        }
        out << line << '\n';
    };
    for (const OptionRow& row : OptionTable()) {
        std::string head = "  ";
        if (row.alias != nullptr) {
            head += std::string(row.alias) + ", ";
        }
        head += row.flag;
        if (row.valueName != nullptr) {
            head += std::string(" ") + row.valueName;
        }
        std::string text = row.help;
        // Example: --fish-breed gets "; 2..255, a list a,b,c or a range from:to[:step]" after its
        // text.
        if (row.kind == ValueKind::Number || row.kind == ValueKind::Values) {
            text += "; " + std::to_string(row.low) + ".." + std::to_string(row.high);
        }
        if (row.kind == ValueKind::Values) {
            text += ", a list a,b,c or a range from:to[:step]";
        }
        entry(head, text);
    }
    entry("  -h, --help", "show this help");
    entry("  --version", "show the version");
}

}  // namespace kelvane
