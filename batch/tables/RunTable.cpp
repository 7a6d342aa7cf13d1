/*
 * Reads the CSV tables a sweep writes back into a RunStream. ReadSummaryTable parses the summary
 * into rows keyed by run number. ReadRunTable walks the long table, or the three-column table of a
 * single run, line by line: it checks each row's field count and values, the row order through
 * RowOrder, and each finished run against its summary row. Lines counts lines and throws
 * TableError with the file and line, and the field parsers Whole, Decimal and RunOf fail through
 * it. Joined shards are accepted: repeated headers are skipped and blank lines may end a file.
 */
#include "RunTable.h"

#include <charconv>
#include <cstdio>
#include <istream>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "BatchRun.h"
#include "RowOrder.h"
#include "RunSchema.h"
#include "SweepCsv.h"
#include "TableFormat.h"

namespace kelvane {

namespace {

std::string ColumnCount(std::size_t found, std::size_t expected) {
    return std::to_string(found) + (found == 1 ? " column" : " columns") + ", expected " +
           std::to_string(expected);
}

// The SweepCsv headers end with a newline, but lines are read without one.
std::string_view WithoutNewline(std::string_view text) {
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    return text;
}

// Reads lines, counting them, without a trailing carriage return.
class Lines {
public:
    Lines(std::istream& in, std::string file) : in_(in), file_(std::move(file)) {}

    // A getline failure with bad() is a read error, reported at the line after the last one read;
    // plain end of input returns false. The trailing CR is dropped so that CRLF files read the
    // same.
    bool Next(std::string& line) {
        if (!std::getline(in_, line)) {
            if (in_.bad()) {
                throw TableError(file_, number_ + 1, "could not be read");
            }
            return false;
        }
        ++number_;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return true;
    }
    std::int64_t Number() const { return number_; }
    // Blank lines may end a file (an editor's, a tool's last newline): true for a blank
    // line, which the caller skips; a row after one is refused at the blank line.
    bool BlankBefore(const std::string& line) {
        if (line.find_first_not_of(" \t") == std::string::npos) {
            blank_ = blank_ == 0 ? number_ : blank_;
            return true;
        }
        if (blank_ != 0) {
            throw TableError(file_, blank_, "a blank line amid the rows");
        }
        return false;
    }
    [[noreturn]] void Fail(const std::string& cause) const {
        throw TableError(file_, number_, cause);
    }

private:
    std::istream& in_;
    std::string file_;
    std::int64_t number_ = 0;
    std::int64_t blank_ = 0;  // the first blank line so far
};

// from_chars must consume the whole field and skips no whitespace, so "", "12x", " 12" and "+12"
// fail, as does a value beyond int64. The range check is inclusive at both ends.
std::int64_t Whole(const Lines& lines, std::string_view field, std::string_view column,
                   std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc{} || end != field.data() + field.size()) {
        lines.Fail(std::string(column) + " is '" + std::string(field) + "', not a whole number");
    }
    if (value < low || value > high) {
        lines.Fail(std::string(column) + " " + std::to_string(value) + " is outside " +
                   std::to_string(low) + ".." + std::to_string(high));
    }
    return value;
}

std::optional<double> Decimal(const Lines& lines, std::string_view field, std::string_view column) {
    // An empty field means no value, for a run without a settled mean, rather than an error.
    if (field.empty()) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc{} || end != field.data() + field.size()) {
        lines.Fail(std::string(column) + " is '" + std::string(field) + "', not a number");
    }
    return value;
}

// The run columns shared by both tables: run, seed and the six parameters.
PlotRun RunOf(const Lines& lines, const std::vector<std::string_view>& f) {
    PlotRun run;
    // Fields 0 and 1 are run and seed, then the parameters in kRuleParameters order. Each is
    // range-checked before its narrowing cast, so no cast can wrap.
    run.number = Whole(lines, f[0], "run", 1, INT64_MAX);
    run.seed = static_cast<std::uint32_t>(Whole(lines, f[1], "seed", 0, UINT32_MAX));
    // The parameters within the limits the options accept: what the runner wrote reads back.
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        const RuleParameter& p = kRuleParameters[i];
        p.set(run.settings,
              static_cast<std::int32_t>(Whole(lines, f[2 + i], p.column, p.low, p.high)));
    }
    return run;
}

bool SameRun(const PlotRun& a, const PlotRun& b) {
    // Run numbers are not compared; callers match them first.
    return a.seed == b.seed && ValuesOf(a.settings) == ValuesOf(b.settings);
}

// A settled mean as the summary writes it, two decimals, or "" when there is none.
std::string MeanText(const std::optional<double>& mean) {
    if (!mean) {
        return "";
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", *mean);
    return text;
}

}  // namespace

namespace {

std::string Where(const std::string& file, std::int64_t line) {
    std::string where = file;
    // A line of 0 names the file alone, as for a summary as a whole.
    if (line > 0) {
        where += ':';
        where += std::to_string(line);
    }
    return where;
}

}  // namespace

TableError::TableError(const std::string& file, std::int64_t line, const std::string& cause)
    : Refusal(Where(file, line) + ": " + cause) {}

// Returns a clause for the message, or nothing. The length is checked first. When Cycles equals
// the last chronon, the end and its chronon must match, and the means are compared as two-decimal
// text, so 12.3449 and 12.34 agree.
std::optional<std::string> RowsDisagreeWith(const RunSummary& rows, std::int64_t lastChronon,
                                            const RunOutcome& said) {
    if (lastChronon != said.cycles) {
        return "has " + std::to_string(lastChronon) + " cycles here, " +
               std::to_string(said.cycles);
    }
    auto ends = [&] {
        return "ends with '" + std::string(RunEndText(rows.End())) + "' at chronon " +
               std::to_string(rows.EndChronon()) + " here, with '" + RunEndText(said.end) +
               "' at chronon " + std::to_string(said.endChronon);
    };
    // Cycles differs from the last chronon only when rows were thinned; then only the weaker check
    // applies.
    if (rows.Cycles() != lastChronon) {
        // Thinned rows: an event they show came at its chronon or before, so the summary's
        // first event cannot be a later one; the settled means are not in them.
        if (rows.End() != RunEnd::RanOut &&
            (said.end == RunEnd::RanOut || said.endChronon > rows.EndChronon())) {
            return ends();
        }
        return std::nullopt;
    }
    if (rows.End() != said.end || rows.EndChronon() != said.endChronon) {
        return ends();
    }
    for (const auto& [name, here, there] :
         {std::tuple{"fish", rows.Fish() ? std::optional(rows.Fish()->mean) : std::nullopt,
                     said.fishMean},
          std::tuple{"sharks", rows.Sharks() ? std::optional(rows.Sharks()->mean) : std::nullopt,
                     said.sharksMean}}) {
        if (MeanText(here) != MeanText(there)) {
            return "has a settled mean of " + (here ? MeanText(here) : "none") + " " + name +
                   " here, " + (there ? MeanText(there) : "none");
        }
    }
    return std::nullopt;
}

std::map<std::int64_t, SummaryRow> ReadSummaryTable(std::istream& in, const std::string& file) {
    Lines lines(in, file);
    std::string line;
    const std::string_view header = WithoutNewline(SweepCsv::SummaryHeader());
    if (!lines.Next(line)) {
        lines.Fail("empty, expected the summary's header");
    }
    if (line != header) {
        lines.Fail("not a summary table: expected the header '" + std::string(header) + "'");
    }
    // The expected field count comes from the header itself.
    const std::size_t columns = SplitFields(header).size();
    std::map<std::int64_t, SummaryRow> rows;
    while (lines.Next(line)) {
        if (line == header) {
            continue;  // joined summaries of shards
        }
        if (lines.BlankBefore(line)) {
            continue;
        }
        const std::vector<std::string_view> f = SplitFields(line);
        if (f.size() != columns) {
            lines.Fail(ColumnCount(f.size(), columns));
        }
        SummaryRow row;
        row.line = lines.Number();
        row.run = RunOf(lines, f);
        RunOutcome& o = row.outcome;
        const std::size_t at = SweepCsv::kRunColumnCount;  // cycles, then end, end_chronon, ...
        o.cycles = Whole(lines, f[at], "cycles", 0, INT64_MAX);
        bool known = false;
        // Each known ending's text is tried in turn; a field matching none of them fails the line.
        for (const RunEnd end : {RunEnd::FishExtinct, RunEnd::FieldFullOfFish,
                                 RunEnd::SharksExtinct, RunEnd::RanOut}) {
            if (f[at + 1] == RunEndText(end)) {
                o.end = end;
                known = true;
            }
        }
        if (!known) {
            lines.Fail("end is '" + std::string(f[at + 1]) + "', not one of the run endings");
        }
        o.endChronon =
            static_cast<std::int32_t>(Whole(lines, f[at + 2], "end_chronon", 0, INT32_MAX));
        // Being static, these indexes are looked up once, on the first row ever read.
        static const std::size_t fishMean = at + RunSchema::SummaryIndex("fish_mean");
        static const std::size_t sharksMean = at + RunSchema::SummaryIndex("sharks_mean");
        o.fishMean = Decimal(lines, f[fishMean], "fish_mean");
        o.sharksMean = Decimal(lines, f[sharksMean], "sharks_mean");
        // emplace keeps the first row, so a duplicate run number fails at the second row's line.
        if (!rows.emplace(row.run.number, row).second) {
            lines.Fail("run " + std::to_string(row.run.number) + " has a row already");
        }
    }
    if (rows.empty()) {
        lines.Fail("no rows after the header");
    }
    return rows;
}

void ReadRunTable(std::istream& in, const std::string& file, RunStream& stream,
                  const std::map<std::int64_t, SummaryRow>* summary, const std::string& summaryFile,
                  std::int64_t every) {
    Lines lines(in, file);
    std::string line;
    if (!lines.Next(line)) {
        lines.Fail("empty, expected a table's header");
    }
    const std::string header = line;
    const std::string_view longHeader = WithoutNewline(SweepCsv::LongHeader());
    const std::string_view runHeader = WithoutNewline(SweepCsv::RunHeader());
    // The three-column table holds one run as chronon, fish and sharks only. The long table puts
    // the run columns before these.
    const bool threeColumns = header == runHeader;
    if (!threeColumns && header != longHeader) {
        lines.Fail("not a table of kelvane-batch: expected the header '" + std::string(runHeader) +
                   "' or '" + std::string(longHeader) + "'");
    }
    const std::size_t columns = threeColumns ? 3 : SweepCsv::kLongColumnCount;
    // Fish and sharks per row are bounded by the field's live cell count.
    const std::int32_t cells = LiveCellCount();

    std::optional<PlotRun> current;
    RowOrder order(every);
    std::set<std::int64_t> seen;            // the summary's runs the table holds
    const SummaryRow* described = nullptr;  // the current run's summary row
    RunSummary fromRows;                    // what the current run's rows say
    std::int64_t lastRowLine = 0;
    // For a three-column table the summary must hold exactly one row, and its run replaces the
    // blank one. For a long table, the summary row with the same number must have the same seed
    // and parameters. seen collects the matched runs for the check after the loop.
    auto begin = [&](PlotRun run) {
        described = nullptr;
        if (summary != nullptr) {
            auto found = threeColumns ? (summary->size() == 1 ? summary->begin() : summary->end())
                                      : summary->find(run.number);
            if (found == summary->end()) {
                if (threeColumns) {
                    throw TableError(summaryFile, 0,
                                     "a summary of exactly one run is needed for a table of one "
                                     "run");
                }
                lines.Fail("run " + std::to_string(run.number) + " has no row in " + summaryFile);
            }
            if (threeColumns) {
                run = found->second.run;
            } else if (!SameRun(run, found->second.run)) {
                throw TableError(summaryFile, found->second.line,
                                 "run " + std::to_string(run.number) +
                                     " has another seed or other parameters than in " + file);
            }
            described = &found->second;
            seen.insert(found->first);
        }
        current = run;
        fromRows = RunSummary{};
        stream.BeginRun(run);
    };
    // Ends the current run, whose last row was at chronon `lastChronon`.
    auto end = [&](std::int64_t lastChronon) {
        if (!current) {
            return;
        }
        if (described != nullptr) {
            // Thinned rows are held to what they can tell: their length, and no event of
            // theirs before the summary's.
            if (const auto differs = RowsDisagreeWith(fromRows, lastChronon, described->outcome)) {
                throw TableError(file, lastRowLine,
                                 "run " + std::to_string(described->run.number) + " " + *differs +
                                     " in " + summaryFile + ":" + std::to_string(described->line) +
                                     " (a table cut short, or another sweep's summary?)");
            }
            stream.EndRun(described->outcome);
        } else {
            stream.EndRun();
        }
    };

    while (lines.Next(line)) {
        if (line == header) {
            continue;  // the header of another shard
        }
        if (lines.BlankBefore(line)) {
            continue;
        }
        const std::vector<std::string_view> f = SplitFields(line);
        if (f.size() != columns) {
            lines.Fail(ColumnCount(f.size(), columns));
        }
        const std::size_t at = threeColumns ? 0 : SweepCsv::kRunColumnCount;
        if (!threeColumns) {
            PlotRun run = RunOf(lines, f);
            if (!current || run.number != current->number) {
                // The last chronon is read before BeginRun resets the order, and then ends the
                // previous run.
                const std::int64_t lastChronon = order.LastChronon();
                if (const auto problem = order.BeginRun(run.number)) {
                    lines.Fail(*problem);
                }
                end(lastChronon);
                begin(run);
            } else if (!SameRun(run, *current)) {
                lines.Fail("run " + std::to_string(run.number) + " changes its seed or parameters");
            }
        } else if (!current) {
            // The first row of a three-column table begins run 0. BeginRun(0) runs only once here,
            // so it cannot find a repeat.
            PlotRun run;
            run.described = false;
            order.BeginRun(0);
            begin(run);
        }
        CycleCounts counts;
        counts.chronon = static_cast<std::int32_t>(Whole(lines, f[at], "chronon", 1, INT32_MAX));
        counts.fish = static_cast<std::int32_t>(Whole(lines, f[at + 1], "fish", 0, cells));
        counts.sharks = static_cast<std::int32_t>(Whole(lines, f[at + 2], "sharks", 0, cells));
        if (const auto problem = order.Chronon(counts.chronon)) {
            lines.Fail(*problem);
        }
        fromRows.Add(counts);
        // end uses this line to place a disagreement with the summary.
        lastRowLine = lines.Number();
        stream.Cycle(counts);
    }
    if (!current) {
        lines.Fail("no rows after the header");
    }
    // The last run has no following run to end it, so it is ended here.
    end(order.LastChronon());
    if (summary != nullptr) {
        // Every summary row must have been matched. A run missing from the table is reported at
        // its summary line.
        for (const auto& [number, row] : *summary) {
            if (!seen.contains(number)) {
                throw TableError(summaryFile, row.line,
                                 "run " + std::to_string(number) + " is not in " + file +
                                     " (a table cut short, or a shard missing?)");
            }
        }
    }
}

}  // namespace kelvane
