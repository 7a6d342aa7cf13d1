/*
 * Checks the parts that the shards of a sweep wrote against the plan, then writes each joined file
 * by copying the parts' own bytes. Check opens each part in turn with a PartReader and tells its
 * kind by its header line. It then hands the part to ReadTable, ReadSummary or ReadMeasures, which
 * validate every row and record each run's Extent: part index, byte offset, byte length, rows,
 * last chronon and start line. CheckComplete then compares the filled extent vectors with the plan
 * and with each other. The Write methods must come after a successful Check, since Copy reads back
 * exactly the byte ranges that Check recorded in parts_ and the extent vectors.
 */
#include "ShardJoin.h"

#include "CompressedInput.h"

#include <array>
#include <charconv>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <string_view>
#include <utility>

#include "BatchError.h"
#include "BatchRun.h"
#include "RowOrder.h"
#include "SweepCsv.h"
#include "TableFormat.h"

namespace kelvane {

namespace {

// Field counts a row must have: long table rows are checked against the first, and summary rows
// need the second before their cycle count is read.
constexpr std::size_t kTableFields = SweepCsv::kLongColumnCount;
constexpr std::size_t kSummaryFields = SweepCsv::kSummaryColumnCount;

// A whole number as the runner writes it: digits, no sign, no leading zero. Anything
// else could not be joined byte for byte, whatever its value.
std::optional<std::int64_t> Count(std::string_view text) {
    // Up to 18 digits always fits in int64, so from_chars cannot overflow here. "0" passes but
    // "007" does not.
    if (text.empty() || text.size() > 18 || (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A trailing non-digit, as in "12x", leaves `end` short of the text's end. A leading minus
    // parses to a negative value and is refused by the sign test.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// The SweepCsv header constants and the form's header end with a line end, but getline strips it,
// so one character is dropped before comparing. The text must not be empty.
std::string Header(const char* header) {
    std::string text = header;
    text.pop_back();  // the line end
    return text;
}

// Keeps error messages short: a 100-character row shows as its first 60 characters followed by
// "...".
std::string Shortened(std::string_view text) {
    constexpr std::size_t kShown = 60;
    return text.size() <= kShown ? std::string(text) : std::string(text.substr(0, kShown)) + "...";
}

}  // namespace

// One part, read line by line, knowing where each line starts.
class ShardJoin::PartReader {
public:
    // input_ is built from path_ after path_ has been moved in, and in_ binds to input_'s stream.
    // This works only because the fields are declared in this order.
    PartReader(std::string path, std::int32_t index)
        : path_(std::move(path)), index_(index), input_(path_), in_(input_.Stream()) {}

    bool IsOpen() const { return input_.OpenError() == 0; }
    const std::string& Path() const { return path_; }
    std::int32_t Index() const { return index_; }
    std::int64_t LineNumber() const { return lineNumber_; }
    std::int64_t LineOffset() const { return lineOffset_; }
    // The +1 counts the '\n' that getline removed. A '\r' before it stays in line_, so the byte
    // count still matches the file.
    std::int64_t LineLength() const { return static_cast<std::int64_t>(line_.size()) + 1; }
    const std::string& Line() const { return line_; }

    // Reads the next line; false at the end of the part or at a last line without its
    // line end (a part cut off), which `problem` then names.
    bool Next(std::optional<std::string>& problem) {
        // The line about to be read starts where the previous one ended. For example, a
        // 3-character header lies at offset 0 with length 4, so the first row lies at offset 4.
        lineOffset_ = nextOffset_;
        if (!std::getline(in_, line_)) {
            // Running out of lines is not an error by itself. Only a problem the input reports is
            // turned into a message.
            if (!input_.Problem().empty()) {
                problem = path_ + ": " + input_.Problem();
            }
            return false;
        }
        ++lineNumber_;
        nextOffset_ += LineLength();
        // eof after a successful getline means the text ended without a '\n'. The line is counted,
        // but the part is treated as cut off.
        if (in_.eof()) {
            problem = At() + "the last line has no line end (the part is cut off)";
            return false;
        }
        return true;
    }

    // "part-2.csv line 7: " for messages about the current line.
    std::string At() const { return path_ + " line " + std::to_string(lineNumber_) + ": "; }

private:
    std::string path_;
    std::int32_t index_;
    CompressedInput input_;  // plain or compressed: offsets count the text
    std::istream& in_;
    std::string line_;
    std::int64_t lineNumber_ = 0;
    std::int64_t lineOffset_ = 0;
    std::int64_t nextOffset_ = 0;
};

// Only a reference to the plan is kept, so the plan must outlive this object.
ShardJoin::ShardJoin(const SweepPlan& plan, std::int64_t every, MeasuresForm measures)
    : plan_(plan), every_(every), measuresForm_(std::move(measures)) {}

std::optional<std::string> ShardJoin::Check(const std::vector<std::string>& parts) {
    // The paths are kept so that extents can name their part by index, both in messages and when
    // Copy reopens it.
    parts_ = parts;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        PartReader part(parts_[i], static_cast<std::int32_t>(i));
        if (!part.IsOpen()) {
            return "cannot read '" + part.Path() + "'";
        }
        std::optional<std::string> problem;
        // A part with no lines at all has no problem set and is reported as empty. A header
        // without its line end reports the cut-off problem instead.
        if (!part.Next(problem)) {
            return problem ? problem : part.Path() + " is empty: no header";
        }
        // Parts of the same kind fill one shared extent vector, which is how a run present in two
        // parts is caught as a duplicate. The measures header is tried only when a form was given.
        if (part.Line() == Header(SweepCsv::LongHeader())) {
            ++tableParts_;
            problem = ReadTable(part);
        } else if (part.Line() == Header(SweepCsv::SummaryHeader())) {
            ++summaryParts_;
            problem = ReadSummary(part);
        } else if (!measuresForm_.header.empty() &&
                   part.Line() == Header(measuresForm_.header.c_str())) {
            ++measuresParts_;
            problem = ReadMeasures(part);
        } else {
            // A measures table's header starts as the long table's and goes on with measures.
            const std::string counts = Header(SweepCsv::LongHeader()) + ',';
            // An unknown header that begins like the long table's, plus a comma, is probably a
            // measures table, so the message hints at --measures.
            const bool measures = part.Line().starts_with(counts);
            return part.Path() + ": the header is neither a sweep table's nor a summary's" +
                   (measuresForm_.header.empty()
                        ? std::string(measures ? " (a measures table? name the joined one with "
                                                 "--measures, with the shards' --measure)"
                                               : "")
                        : " nor that of the measures table --measure asks for") +
                   ": '" + Shortened(part.Line()) + "'";
        }
        // The first problem in any part ends the whole check. Later parts are not read.
        if (problem) {
            return problem;
        }
    }
    return CheckComplete();
}

std::optional<std::string> ShardJoin::CheckRunStart(const PartReader& part, std::int64_t run,
                                                    const std::vector<Extent>& seen,
                                                    const std::string& row) const {
    // Runs are numbered 1 to RunCount. Slot 0 of every extent vector stays unused.
    if (run < 1 || run > plan_.RunCount()) {
        return part.At() + "run " + std::to_string(run) + " is not in the plan, which has " +
               std::to_string(plan_.RunCount()) + " runs (a part of another sweep?)";
    }
    // `seen` is the vector of the same kind, so a run can rightly appear once among table parts
    // and once among summary parts. A set `part` means this kind already started the run.
    const Extent& earlier = seen[static_cast<std::size_t>(run)];
    if (earlier.part >= 0) {
        return part.At() + "run " + std::to_string(run) + " again, already in " +
               parts_[static_cast<std::size_t>(earlier.part)] + " line " +
               std::to_string(earlier.line) + " (a shard joined twice?)";
    }
    return RunColumnsProblem(part, run, row, SweepCsv::RunColumns(plan_.Run(run)));
}

std::optional<std::string> ShardJoin::RunColumnsProblem(const PartReader& part, std::int64_t run,
                                                        const std::string& row,
                                                        const std::string& expected) {
    // This prefix comparison is the fast path. The row is split only on a mismatch, to name the
    // differing column.
    if (row.compare(0, expected.size(), expected) == 0) {
        return std::nullopt;
    }
    const std::vector<std::string_view> given = SplitFields(row);
    const std::vector<std::string_view> planned = SplitFields(expected);
    // Column 0 is the run number, which the caller has already matched, so the search starts at 1.
    for (std::size_t column = 1; column < SweepCsv::kRunColumnCount; ++column) {
        if (column >= given.size() || given[column] != planned[column]) {
            return part.At() + "run " + std::to_string(run) + " has " +
                   std::string(SweepCsv::RunColumnName(column)) + " " +
                   std::string(column < given.size() ? given[column] : "(none)") +
                   ", the plan gives it " + std::string(planned[column]) +
                   " (a part of another sweep?)";
        }
    }
    // Reached when every run column compares equal field by field but the prefix still differs.
    return part.At() + "run " + std::to_string(run) + " has other run columns than the plan";
}

std::optional<std::string> ShardJoin::ReadTable(PartReader& part) {
    // The vector is sized on the first table part only. Later table parts add to the same one.
    if (table_.empty()) {
        table_.resize(static_cast<std::size_t>(plan_.RunCount()) + 1);
    }
    const std::int64_t lastChronon = plan_.Request().chronons;
    const bool stops = !plan_.Request().noStop;
    // Chronon, fish and endLine describe the current run's last row. Fish starts at -1, so isEvent
    // is false before any row has been read.
    const std::int64_t cells = LiveCellCount();

    // The run being read and its last row.
    std::int64_t run = 0;
    std::int64_t chronon = 0;
    std::int64_t fish = -1;
    std::int64_t endLine = 0;
    std::string runColumns;
    auto isEvent = [&] { return fish == 0 || fish == cells; };
    // For the first row, run is 0 and EndProblem accepts it, so starting the first run needs no
    // special case.
    auto endOfRun = [&] { return EndProblem(part.Path(), endLine, run, chronon, fish); };

    std::optional<std::string> problem;
    while (part.Next(problem)) {
        const std::string& row = part.Line();
        const std::vector<std::string_view> fields = SplitFields(row);
        if (fields.size() != kTableFields) {
            return part.At() + "a row of " + std::to_string(fields.size()) + " fields, not " +
                   std::to_string(kTableFields) + ": '" + Shortened(row) + "'";
        }
        std::array<std::int64_t, 4> numbers{};  // run, chronon, fish, sharks
        // Columns 0, 8, 9 and 10 of a long row hold run, chronon, fish and sharks. Fish and sharks
        // may not exceed the live cell count; run and chronon are bounded only by int64.
        const std::array<std::size_t, 4> columns = {0, 8, 9, 10};
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const auto number = Count(fields[columns[k]]);
            const std::int64_t high =
                k < 2 ? std::numeric_limits<std::int64_t>::max() : std::int64_t{cells};
            if (!number || *number > high) {
                static constexpr std::array<const char*, 4> kNames = {"run", "chronon", "fish",
                                                                      "sharks"};
                return part.At() + "'" + std::string(fields[columns[k]]) + "' is not a " +
                       kNames[k] + " count as the runner writes it";
            }
            numbers[k] = *number;
        }
        // A change of run number closes the previous run. A run that reappears later in a part
        // fails CheckRunStart as a repeat, so each run's rows must be contiguous.
        if (numbers[0] != run) {
            if (auto end = endOfRun()) {
                return end;
            }
            run = numbers[0];
            if (auto start = CheckRunStart(part, run, table_, row)) {
                return start;
            }
            runColumns = SweepCsv::RunColumns(plan_.Run(run));
            // The first row must be chronon 1. The step checks below do not run for a first row.
            if (numbers[1] != 1) {
                return part.At() + "run " + std::to_string(run) + " starts at chronon " +
                       std::to_string(numbers[1]) + ", not 1 (a run cut short?)";
            }
            table_[static_cast<std::size_t>(run)] =
                Extent{part.Index(), part.LineOffset(), 0, 0, part.LineNumber()};
        } else if (auto differs = RunColumnsProblem(part, run, row, runColumns)) {
            return differs;
        } else if (numbers[1] != chronon + every_ &&
                   // A run's last row is kept wherever it comes: at the plan's last
                   // chronon, or at the event that stopped it.
                   !(numbers[1] > chronon && numbers[1] < chronon + every_ &&
                     (numbers[1] == lastChronon ||
                      (stops && (numbers[2] == 0 || numbers[2] == cells))))) {
            std::string why = "rows missing or repeated";
            if (every_ > 1) {
                why += "; the parts keep " + EveryKthChronon(every_) + " and each run's last";
            } else if (chronon == 1 && numbers[1] > 2) {
                why += ", or parts written with --every " + std::to_string(numbers[1] - 1) +
                       ": give it here too";
            }
            return part.At() + "run " + std::to_string(run) + " goes from chronon " +
                   std::to_string(chronon) + " to " + std::to_string(numbers[1]) + " (" + why + ")";
        } else if (stops && isEvent()) {
            return part.At() + "run " + std::to_string(run) + " goes on after the fish " +
                   (fish == 0 ? "died out" : "filled the field") + " at chronon " +
                   std::to_string(chronon) + " (a part run with other --no-stop?)";
        } else if (numbers[1] > lastChronon) {
            return part.At() + "run " + std::to_string(run) + " goes beyond chronon " +
                   std::to_string(lastChronon) + " (a part run with other --chronons?)";
        }
        // The run's rows are consecutive lines, so its first offset plus the summed lengths is one
        // byte range that Copy can copy whole.
        chronon = numbers[1];
        fish = numbers[2];
        endLine = part.LineNumber();
        Extent& extent = table_[static_cast<std::size_t>(run)];
        extent.length += part.LineLength();
        ++extent.rows;
        extent.last = chronon;
    }
    // A cut-off or read problem takes precedence. Otherwise the part's last run must still end
    // properly.
    return problem ? problem : endOfRun();
}

std::optional<std::string> ShardJoin::EndProblem(const std::string& part, std::int64_t line,
                                                 std::int64_t run, std::int64_t chronon,
                                                 std::int64_t fish) const {
    const std::int64_t lastChronon = plan_.Request().chronons;
    const bool isEvent = fish == 0 || fish == LiveCellCount();
    // run == 0 means the part held no rows. A run is complete at the plan's last chronon, or at a
    // fish count of 0 or a full field when the sweep stops at events.
    if (run == 0 || chronon == lastChronon || (!plan_.Request().noStop && isEvent)) {
        return std::nullopt;
    }
    if (isEvent) {
        // Stopped at an event that this sweep, with --no-stop, runs past.
        return part + " line " + std::to_string(line) + ": run " + std::to_string(run) +
               " stops at chronon " + std::to_string(chronon) + " where the fish " +
               (fish == 0 ? "died out" : "filled the field") +
               ", which this sweep's --no-stop runs past (a part run without --no-stop?)";
    }
    return part + " line " + std::to_string(line) + ": run " + std::to_string(run) +
           " ends at chronon " + std::to_string(chronon) + " of " + std::to_string(lastChronon) +
           " without an end event (a run cut short?)";
}

std::optional<std::string> ShardJoin::ReadMeasures(PartReader& part) {
    if (measures_.empty()) {
        measures_.resize(static_cast<std::size_t>(plan_.RunCount()) + 1);
    }
    // The row width is taken from the form's header. The chronon sits just after the run columns
    // and the fish just after that.
    const std::size_t width = SplitFields(Header(measuresForm_.header.c_str())).size();
    constexpr std::size_t kChronon = SweepCsv::kRunColumnCount;
    // RowOrder, built with the form's `every`, is told of each run start and each chronon. It
    // returns a message when the order breaks.
    RowOrder order(measuresForm_.every);
    // The run being read and its last row.
    std::int64_t run = 0;
    std::int64_t chronon = 0;
    std::int64_t fish = -1;
    std::int64_t endLine = 0;
    std::string runColumns;
    std::optional<std::string> problem;
    while (part.Next(problem)) {
        const std::string& row = part.Line();
        const std::vector<std::string_view> fields = SplitFields(row);
        if (fields.size() != width) {
            return part.At() + "a row of " + std::to_string(fields.size()) + " fields, not " +
                   std::to_string(width) + ": '" + Shortened(row) + "'";
        }
        std::array<std::int64_t, 3> numbers{};  // run, chronon, fish
        const std::array<std::size_t, 3> columns = {0, kChronon, kChronon + 1};
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const auto number = Count(fields[columns[k]]);
            if (!number) {
                static constexpr std::array<const char*, 3> kNames = {"run", "chronon", "fish"};
                return part.At() + "'" + std::string(fields[columns[k]]) + "' is not a " +
                       kNames[k] + " count as the runner writes it";
            }
            numbers[k] = *number;
        }
        if (numbers[0] != run) {
            if (auto end = EndProblem(part.Path(), endLine, run, chronon, fish)) {
                return end;
            }
            run = numbers[0];
            if (auto start = CheckRunStart(part, run, measures_, row)) {
                return start;
            }
            if (auto again = order.BeginRun(run)) {
                return part.At() + *again;
            }
            runColumns = SweepCsv::RunColumns(plan_.Run(run));
            measures_[static_cast<std::size_t>(run)] =
                Extent{part.Index(), part.LineOffset(), 0, 0, part.LineNumber()};
        } else if (auto differs = RunColumnsProblem(part, run, row, runColumns)) {
            return differs;
        }
        // Unlike in ReadTable, the chronon order check also runs on a run's first row.
        if (auto unordered = order.Chronon(numbers[1])) {
            return part.At() + "run " + std::to_string(run) + ": " + *unordered;
        }
        // Fish is not bounded here, but the run's end is judged by the same EndProblem rules as
        // the table.
        if (numbers[1] > plan_.Request().chronons) {
            return part.At() + "run " + std::to_string(run) + " goes beyond chronon " +
                   std::to_string(plan_.Request().chronons) +
                   " (a part run with other --chronons?)";
        }
        chronon = numbers[1];
        fish = numbers[2];
        endLine = part.LineNumber();
        Extent& extent = measures_[static_cast<std::size_t>(run)];
        extent.length += part.LineLength();
        ++extent.rows;
        extent.last = chronon;
    }
    return problem ? problem : EndProblem(part.Path(), endLine, run, chronon, fish);
}

std::optional<std::string> ShardJoin::ReadSummary(PartReader& part) {
    if (summary_.empty()) {
        summary_.resize(static_cast<std::size_t>(plan_.RunCount()) + 1);
    }
    std::optional<std::string> problem;
    while (part.Next(problem)) {
        const std::string& row = part.Line();
        const std::vector<std::string_view> fields = SplitFields(row);
        // A summary has one row per run. The cycle count, in the column after the run columns, is
        // read only from a row of full width.
        const auto run = Count(fields.front());
        const auto cycles = fields.size() == kSummaryFields
                                ? Count(fields[SweepCsv::kRunColumnCount])
                                : std::nullopt;
        if (!run || !cycles) {
            return part.At() + "not a summary row as the runner writes it: '" + Shortened(row) +
                   "'";
        }
        if (auto start = CheckRunStart(part, *run, summary_, row)) {
            return start;
        }
        // The cycle count is kept in `rows`, and the extent's length is this single line.
        summary_[static_cast<std::size_t>(*run)] =
            Extent{part.Index(), part.LineOffset(), part.LineLength(), *cycles, part.LineNumber()};
    }
    return problem;
}

std::optional<std::string> ShardJoin::CheckComplete() const {
    // With early stopping, the allowed gaps are checked by SkippedWrongly. Otherwise every planned
    // run must be present, and the first missing run and the total are named. For example, with 12
    // runs and runs 4 and 9 absent, the message reads "run 4 … (2 of 12 runs missing …)".
    auto missing = [this](const std::vector<Extent>& extents,
                          const char* kind) -> std::optional<std::string> {
        if (plan_.StopsEarly()) {
            return SkippedWrongly(extents, kind);
        }
        std::int64_t first = 0;
        std::int64_t count = 0;
        for (std::int64_t run = 1; run <= plan_.RunCount(); ++run) {
            if (extents[static_cast<std::size_t>(run)].part < 0) {
                first = first == 0 ? run : first;
                ++count;
            }
        }
        if (count == 0) {
            return std::nullopt;
        }
        return "run " + std::to_string(first) + " is in none of the " + kind + " (" +
               std::to_string(count) + " of " + std::to_string(plan_.RunCount()) +
               " runs missing: a shard not joined or not finished?)";
    };
    // Runs of no chronons have no rows: only a summary can show them missing.
    if (HasTable() && plan_.Request().chronons > 0) {
        if (auto problem = missing(table_, "table parts")) {
            return problem;
        }
    }
    if (HasSummary()) {
        if (auto problem = missing(summary_, "summary parts")) {
            return problem;
        }
    }
    if (HasMeasures() && plan_.Request().chronons > 0) {
        if (auto problem = missing(measures_, "measures parts")) {
            return problem;
        }
        // Each run's measures end at its last cycle, as its rows and its summary do.
        for (std::int64_t run = 1; run <= plan_.RunCount(); ++run) {
            const Extent& measured = measures_[static_cast<std::size_t>(run)];
            // The measures are compared with the table's last chronon, or else with the summary's
            // cycle count. With neither present, there is nothing to compare them with.
            const std::int64_t last = HasTable()     ? table_[static_cast<std::size_t>(run)].last
                                      : HasSummary() ? summary_[static_cast<std::size_t>(run)].rows
                                                     : measured.last;
            if (measured.last != last) {
                return parts_[static_cast<std::size_t>(measured.part)] + " line " +
                       std::to_string(measured.line) + ": run " + std::to_string(run) +
                       "'s measures end at chronon " + std::to_string(measured.last) +
                       ", the run at chronon " + std::to_string(last) + " (parts of other runs?)";
            }
        }
    }
    if (HasTable() && HasSummary()) {
        for (std::int64_t run = 1; run <= plan_.RunCount(); ++run) {
            const Extent& rows = table_[static_cast<std::size_t>(run)];
            const Extent& summary = summary_[static_cast<std::size_t>(run)];
            if ((rows.part < 0) != (summary.part < 0)) {  // replicates that stop early alone
                return "run " + std::to_string(run) + " is in the " +
                       (rows.part < 0 ? "summary parts but not in the table parts"
                                      : "table parts but not in the summary parts");
            }
            // A run's rows end at its last cycle, whether every chronon is kept or every K-th.
            if (rows.last != summary.rows) {
                return parts_[static_cast<std::size_t>(summary.part)] + " line " +
                       std::to_string(summary.line) + ": run " + std::to_string(run) + " ran " +
                       std::to_string(summary.rows) + " cycles, but " +
                       (every_ == 1 ? "has " + std::to_string(rows.rows) + " rows"
                                    : "its rows end at chronon " + std::to_string(rows.last)) +
                       " in the table parts";
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> ShardJoin::SkippedWrongly(const std::vector<Extent>& extents,
                                                     const char* kind) const {
    // For each combination, `taken` counts the leading runs that are present. Any present run
    // after the first gap is an error.
    const std::int64_t batch = kUntilBatch;
    for (std::int64_t c = 0; c < plan_.CombinationCount(); ++c) {
        const std::int64_t first = plan_.FirstRun(c);
        const std::int64_t cap = plan_.Replicates(c);
        std::int64_t taken = 0;
        while (taken < cap && extents[static_cast<std::size_t>(first + taken)].part >= 0) {
            ++taken;
        }
        for (std::int64_t r = taken; r < cap; ++r) {
            if (extents[static_cast<std::size_t>(first + r)].part >= 0) {
                return "run " + std::to_string(first + r) + " is in the " + kind + ", but run " +
                       std::to_string(first + taken) +
                       " before it in its combination is not: a shard not joined or not "
                       "finished?";
            }
        }
        // A combination takes its first batch at least, and stops at the end of a batch or at
        // its cap.
        if (taken < std::min(batch, cap) || (taken % batch != 0 && taken != cap)) {
            return "run " + std::to_string(first + taken) + " is in none of the " + kind +
                   ", and its combination's replicates cannot have stopped before it (they stop "
                   "at the end of a batch of " +
                   std::to_string(batch) + "): a shard not joined or not finished?";
        }
    }
    return std::nullopt;
}

void ShardJoin::Copy(std::ostream& out, const char* header, const std::vector<Extent>& extents,
                     const std::function<void()>& endFrame) const {
    // Each part's own header is never copied, because extents start after it, so the header is
    // written once here.
    out << header;
    if (endFrame) {
        endFrame();
    }
    // Each part is read forward (a compressed one cannot seek); its runs are in run order.
    std::vector<std::unique_ptr<CompressedInput>> open(parts_.size());
    std::vector<std::int64_t> at(parts_.size(), 0);
    std::vector<char> buffer(1 << 16);
    for (std::size_t run = 1; run < extents.size(); ++run) {
        const Extent& extent = extents[run];
        if (extent.part < 0) {
            continue;  // a run without rows
        }
        auto& in = open[static_cast<std::size_t>(extent.part)];
        std::int64_t& position = at[static_cast<std::size_t>(extent.part)];
        // If a part holds run 5 before run 3, copying run 3 first moves past run 5's offset. Run 5
        // then reopens the part and skips forward from 0 again.
        if (!in || extent.offset < position) {  // a part out of run order starts over
            in = std::make_unique<CompressedInput>(parts_[static_cast<std::size_t>(extent.part)]);
            position = 0;
        }
        // The skip is never negative, since the part was reopened whenever the offset lay behind
        // the position.
        in->Stream().ignore(extent.offset - position);
        position = extent.offset + extent.length;
        for (std::int64_t left = extent.length; left > 0;) {
            const auto chunk = static_cast<std::streamsize>(
                std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer.size())));
            // A short read means the part no longer holds the bytes Check measured.
            if (!in->Stream().read(buffer.data(), chunk)) {
                throw WriteFailure("could not read '" +
                                   parts_[static_cast<std::size_t>(extent.part)] +
                                   "' again (changed while joining?)");
            }
            out.write(buffer.data(), chunk);
            left -= chunk;
        }
        if (endFrame) {
            endFrame();
        }
        // The check comes after endFrame, so a failed stream stops the copy after the current run.
        if (!out) {
            return;  // the caller's check names the output, its file and the system's reason
        }
    }
}

void ShardJoin::WriteTable(std::ostream& out, const std::function<void()>& endFrame) const {
    // With no table parts read, table_ is empty and only the header and a first endFrame are
    // written.
    Copy(out, SweepCsv::LongHeader(), table_, endFrame);
}

void ShardJoin::WriteMeasures(std::ostream& out, const std::function<void()>& endFrame) const {
    Copy(out, measuresForm_.header.c_str(), measures_, endFrame);
}

void ShardJoin::WriteSummary(std::ostream& out) const {
    // The summary gets no endFrame, so no frame ends are placed after its header or its runs.
    Copy(out, SweepCsv::SummaryHeader(), summary_, nullptr);
}

}  // namespace kelvane
