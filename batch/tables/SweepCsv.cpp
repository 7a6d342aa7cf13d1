/*
 * Writes and reads back the runner's CSV tables. RunColumns builds a run's repeated leading
 * columns once, ending in a comma, so AppendCycle and SummaryRow only add each row's own numbers
 * after them. The headers are built from RunSchema's column lists on first call and kept in
 * function-local statics. ReadRows streams a table through DecompressingBuffer in 64 KiB blocks,
 * joins lines that span blocks, and lets ParseRow drop anything that is neither a three-column row
 * nor a long row.
 */
#include "SweepCsv.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <limits>
#include <ostream>
#include <string_view>
#include <vector>

#include "DecompressingBuffer.h"
#include "RunSchema.h"
#include "TableFormat.h"

namespace kelvane {

namespace {

void AppendNumber(std::string& out, std::int64_t value) {
    // 24 characters hold any int64; the longest, -9223372036854775808, takes 20. So to_chars
    // always has room, and result.ptr marks the end of the digits.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

// The numbers of one row; false for a header or a line that is not a row.
bool ParseRow(std::string_view line, std::int64_t& run, CycleCounts& counts) {
    std::array<std::int64_t, SweepCsv::kLongColumnCount> fields{};
    std::size_t count = 0;
    const char* at = line.data();
    const char* end = at + line.size();
    while (count < fields.size()) {
        // A header fails at its first name, because from_chars finds no digits there. A number
        // followed by anything other than a comma or the end of the line fails too.
        const auto [next, ec] = std::from_chars(at, end, fields[count]);
        if (ec != std::errc()) {
            return false;
        }
        ++count;
        if (next == end) {
            break;
        }
        if (*next != ',') {
            return false;
        }
        at = next + 1;
    }
    // Only the one-run table (3 fields) and the long table (kLongColumnCount fields) count as
    // rows. The counts are the last three fields either way: "5,120,30" gives chronon 5, fish 120
    // and sharks 30, with run 0 because that table has no run column.
    if (count != 3 && count != fields.size()) {
        return false;
    }
    run = count == 3 ? 0 : fields[0];
    counts.chronon = static_cast<std::int32_t>(fields[count - 3]);
    counts.fish = static_cast<std::int32_t>(fields[count - 2]);
    counts.sharks = static_cast<std::int32_t>(fields[count - 1]);
    return true;
}

// The run columns' names, then `rest`.
std::string HeaderAfterRunColumns(std::string_view rest) {
    std::string header;
    for (std::size_t column = 0; column < SweepCsv::kRunColumnCount; ++column) {
        header.append(SweepCsv::RunColumnName(column)).append(",");
    }
    return header.append(rest);
}

}  // namespace

int SweepCsv::ReadRows(const std::string& path, std::int64_t bytes,
                       const std::function<void(std::int64_t, const CycleCounts&)>& onRow) {
    std::string line;
    // A table may be compressed (each run a frame): `bytes` counts what is stored.
    DecompressingBuffer text(path, bytes);
    if (text.OpenError() != 0) {
        return text.OpenError();
    }
    std::vector<char> buffer(1 << 16);
    // `line` lives across blocks, so a row split between two 64 KiB blocks is joined before it is
    // parsed. A row is handed on only at its '\n', as AppendCycle ends every row.
    auto onBlock = [&](std::string_view block) {
        for (const char c : block) {
            if (c != '\n') {
                line += c;
                continue;
            }
            std::int64_t run = 0;
            CycleCounts counts;
            if (ParseRow(line, run, counts)) {
                onRow(run, counts);
            }
            line.clear();
        }
    };
    for (;;) {
        const auto got = static_cast<std::size_t>(
            text.sgetn(buffer.data(), static_cast<std::streamsize>(buffer.size())));
        if (got == 0) {
            break;
        }
        onBlock({buffer.data(), got});
    }
    // A problem in the stored data after the open reports EIO; onRow has already seen every row
    // before it.
    return text.Problem().empty() ? 0 : EIO;
}

std::string_view SweepCsv::RunColumnName(std::size_t column) {
    return RunSchema::RunColumns()[column].name;
}

const char* SweepCsv::RunHeader() {
    // The returned pointer stays valid for the rest of the program because the string is static.
    static const std::string header = RunSchema::Header(RunSchema::CycleColumns()) + "\n";
    return header.c_str();
}

const char* SweepCsv::LongHeader() {
    // The run columns' names, each followed by its comma, then the one-run header with its
    // newline.
    static const std::string header = HeaderAfterRunColumns(RunHeader());
    return header.c_str();
}

std::string SweepCsv::RunColumns(const PlannedRun& run) {
    std::string out;
    AppendNumber(out, run.number);
    out += ',';
    AppendNumber(out, run.seed);
    out += ',';
    // Each parameter is followed by a comma, so the chronon can follow directly in AppendCycle.
    for (const RuleParameter& p : kRuleParameters) {
        AppendNumber(out, p.get(run.settings));
        out += ',';
    }
    return out;
}

void SweepCsv::AppendCycle(std::string& out, const std::string& runColumns,
                           const CycleCounts& counts) {
    out += runColumns;
    AppendNumber(out, counts.chronon);
    out += ',';
    AppendNumber(out, counts.fish);
    out += ',';
    AppendNumber(out, counts.sharks);
    out += '\n';
}

const char* SweepCsv::SummaryHeader() {
    static const std::string header = [] {
        std::string own;
        for (const SummaryColumn& column : RunSchema::SummaryColumns()) {
            // The names are joined without a leading comma; the last comma of the run columns
            // separates the two parts.
            own += (own.empty() ? "" : ",") + column.column.name;
        }
        return HeaderAfterRunColumns(own + "\n");
    }();
    return header.c_str();
}

std::string SweepCsv::SummaryRow(const PlannedRun& run, const RunSummary& summary) {
    std::string out = RunColumns(run);
    bool first = true;
    for (const SummaryColumn& column : RunSchema::SummaryColumns()) {
        if (!first) {
            out += ',';
        }
        first = false;
        column.write(out, summary);
    }
    out += '\n';
    return out;
}

std::int64_t RunBatch(const BatchSettings& settings, std::uint32_t seed, std::ostream& out) {
    out << SweepCsv::RunHeader();
    // Each cycle's counts are written as one row as they arrive; the return value is RunOcean's.
    return RunOcean(settings, seed, [&out](const CycleCounts& c) {
        out << c.chronon << ',' << c.fish << ',' << c.sharks << '\n';
    });
}

std::string EveryKthChronon(std::int64_t every) {
    // The suffix is the English ordinal: 12 has tens 12 and takes "th", 22 takes "nd", 111 takes
    // "th" and 101 takes "st".
    const std::int64_t tens = every % 100;
    const std::int64_t ones = every % 10;
    const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                         : ones == 1                ? "st"
                         : ones == 2                ? "nd"
                         : ones == 3                ? "rd"
                                                    : "th";
    return "every " + std::to_string(every) + suffix + " chronon";
}

}  // namespace kelvane
