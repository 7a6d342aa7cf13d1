/*
 * Builds, reads and writes designs, which are lists of parameter combinations for a SweepRequest.
 * Sampling treats each parameter with more than one value as one dimension of unit points, from a
 * Latin hypercube or a Sobol sequence. Each coordinate then picks a value from that parameter's
 * list, and Distinct drops repeated combinations. ReadDesign parses a table whose header names
 * parameter columns and optionally runs. It checks each row's ranges and uniqueness and fills the
 * missing columns from the request's single values. WriteDesign writes the same format back.
 */
#include "Design.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string_view>

#include "BatchError.h"
#include "TableFormat.h"

namespace kelvane::explore {

namespace {

std::optional<std::int64_t> WholeNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be the number: from_chars accepts no "+" or surrounding spaces,
    // and a value beyond int64 fails with result_out_of_range.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Strips spaces and tabs at both ends, and a carriage return at the end, so lines with CRLF
// endings parse the same.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// One past the last parameter index, so a single index space covers the parameter columns and the
// runs column.
constexpr std::size_t kRunsColumn = kParameterCount;  // where a column of runs is kept

}  // namespace

std::vector<Parameter> VariedParameters(const SweepRequest& request) {
    std::vector<Parameter> varied;
    for (const Parameter p : kParameters) {
        if (request.Values(p).size() > 1) {
            varied.push_back(p);
        }
    }
    return varied;
}

std::int32_t ValueAt(const std::vector<std::int32_t>& values, double u) {
    const double count = static_cast<double>(values.size());
    // A unit coordinate u picks the index floor(u * count), clamped so that u = 1 stays in range.
    // With values {10, 20, 30}, u = 0.5 picks 20 and u = 1.0 picks 30.
    const auto index = static_cast<std::size_t>(std::clamp(std::floor(u * count), 0.0, count - 1));
    return values[index];
}

std::vector<DesignRow> DesignFromPoints(const SweepRequest& request, const UnitPoints& points) {
    const std::vector<Parameter> varied = VariedParameters(request);
    std::array<std::vector<std::int32_t>, kParameterCount> values;
    for (const Parameter p : kParameters) {
        values[static_cast<std::size_t>(p)] = request.Values(p);
    }
    std::vector<DesignRow> rows;
    rows.reserve(points.size());
    for (const std::vector<double>& point : points) {
        DesignRow row;
        for (std::size_t i = 0; i < kParameterCount; ++i) {
            // Each row starts from every parameter's first value. The k-th coordinate of a point
            // then sets the k-th varied parameter, in kParameters order.
            row.values[i] = values[i].front();
        }
        for (std::size_t k = 0; k < varied.size(); ++k) {
            const auto i = static_cast<std::size_t>(varied[k]);
            row.values[i] = ValueAt(values[i], point[k]);
        }
        rows.push_back(row);
    }
    return rows;
}

UnitPoints SamplePoints(const std::string& method, std::size_t count, std::size_t d,
                        std::uint32_t seed) {
    // Any method other than "lhs" takes the Sobol sequence, which uses no seed.
    return method == "lhs" ? LatinHypercube(count, d, seed) : SobolPoints(count, d);
}

std::vector<DesignRow> SampleDesign(const SweepRequest& request, const std::string& method,
                                    std::size_t count, std::uint32_t seed) {
    const std::size_t d = VariedParameters(request).size();
    // With no varied parameter there is nothing to sample, so the design is empty. Otherwise
    // repeated combinations are dropped, and the design may have fewer than count rows.
    if (d == 0) {
        return {};
    }
    return Distinct(DesignFromPoints(request, SamplePoints(method, count, d, seed))).rows;
}

DistinctDesign Distinct(const std::vector<DesignRow>& rows) {
    DistinctDesign distinct;
    std::map<std::array<std::int32_t, kParameterCount>, std::size_t> seen;
    for (const DesignRow& row : rows) {
        // Keyed by values alone, so the first row of a combination keeps its runs. Inputs A, B, A
        // give the rows A and B, with rowOf 0, 1, 0.
        const auto [where, added] = seen.try_emplace(row.values, distinct.rows.size());
        if (added) {
            distinct.rows.push_back(row);
        }
        distinct.rowOf.push_back(where->second);
    }
    return distinct;
}

std::vector<DesignRow> ReadDesign(std::istream& in, const std::string& name,
                                  const SweepRequest& request, std::int64_t maxRuns) {
    const std::string whole = "--design: " + name;
    return ReadDesign(
        in,
        DesignPlaces{whole,
                     [whole](std::int64_t line) { return whole + ":" + std::to_string(line); },
                     [](std::int64_t line) { return "line " + std::to_string(line); }},
        request, maxRuns);
}

std::vector<DesignRow> ReadDesign(std::istream& in, const DesignPlaces& places,
                                  const SweepRequest& request, std::int64_t maxRuns) {
    std::string line;
    std::int64_t lineNumber = 0;
    // The message takes the line number at the moment of the throw, so it points at the line being
    // parsed.
    auto refuse = [&](const std::string& cause) {
        throw Refusal(places.at(lineNumber) + ": " + cause);
    };
    // The header: which column holds which parameter (or the runs).
    std::vector<std::size_t> columns;
    // Blank lines before the header are skipped; the first nonblank line is read as the header.
    while (columns.empty() && std::getline(in, line)) {
        ++lineNumber;
        if (Trimmed(line).empty()) {
            continue;
        }
        std::vector<bool> taken(kParameterCount + 1, false);
        for (const std::string_view field : SplitFields(line)) {
            const std::string_view column = Trimmed(field);
            std::size_t index = kRunsColumn;
            // A column is either "runs" or a parameter's column name; an unknown name is refused
            // with the list of known ones.
            if (column != "runs") {
                const auto* found =
                    std::find_if(kRuleParameters.begin(), kRuleParameters.end(),
                                 [column](const RuleParameter& p) { return p.column == column; });
                if (found == kRuleParameters.end()) {
                    std::string known;
                    for (const RuleParameter& p : kRuleParameters) {
                        known += std::string(p.column) + ", ";
                    }
                    refuse("unknown column '" + std::string(column) + "' (the columns are " +
                           known + "runs)");
                }
                index = static_cast<std::size_t>(found - kRuleParameters.begin());
            }
            // A repeated column would let two fields set the same value, so it is refused.
            if (taken[index]) {
                refuse("the column '" + std::string(column) + "' is given twice");
            }
            taken[index] = true;
            columns.push_back(index);
        }
    }
    if (columns.empty()) {
        refuse("no header: the first line names the columns (fish_percent, ..., runs)");
    }
    DesignRow fixed;
    for (const RuleParameter& p : kRuleParameters) {
        const std::vector<std::int32_t> values = request.Values(p.parameter);
        const bool columnGiven = std::find(columns.begin(), columns.end(),
                                           static_cast<std::size_t>(p.parameter)) != columns.end();
        // A parameter without a column takes the request's value for every row, which is only
        // defined when that value is single.
        if (!columnGiven && values.size() > 1) {
            throw Refusal(places.whole + " has no column " + std::string(p.column) + ", and --" +
                          std::string(p.flag) +
                          " gives several values: give one value or the column");
        }
        // Columns that are given overwrite this value in each row, so taking the first value here
        // does no harm.
        fixed.values[static_cast<std::size_t>(p.parameter)] = values.front();
    }
    std::vector<DesignRow> rows;
    std::map<std::array<std::int32_t, kParameterCount>, std::int64_t> lines;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (Trimmed(line).empty()) {
            continue;
        }
        const std::vector<std::string_view> fields = SplitFields(line);
        // Each row needs exactly one field per header column.
        if (fields.size() != columns.size()) {
            refuse(std::to_string(fields.size()) + " values for " + std::to_string(columns.size()) +
                   " columns");
        }
        DesignRow row = fixed;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const std::string_view text = Trimmed(fields[k]);
            const auto number = WholeNumber(text);
            if (columns[k] == kRunsColumn) {
                // The runs column must be in 1..maxRuns. A row without the column keeps runs 0,
                // meaning the request's runs.
                if (!number || *number < 1 || *number > maxRuns) {
                    refuse("runs takes 1.." + std::to_string(maxRuns) + ", not '" +
                           std::string(text) + "'");
                }
                row.runs = *number;
                continue;
            }
            const RuleParameter& p = kRuleParameters[columns[k]];
            if (!number || *number < p.low || *number > p.high) {
                refuse(std::string(p.column) + " takes " + std::to_string(p.low) + ".." +
                       std::to_string(p.high) + ", not '" + std::string(text) + "'");
            }
            row.values[columns[k]] = static_cast<std::int32_t>(*number);
        }
        // The statistics and the plots key a combination by its values: two rows of one
        // combination would be merged there, so a design names each combination once.
        const auto [earlier, added] = lines.try_emplace(row.values, lineNumber);
        if (!added) {
            refuse("the same combination as " + places.line(earlier->second) +
                   " (a combination is given once; its runs column sets the replicates)");
        }
        rows.push_back(row);
    }
    // A header with no data rows is refused, and so is an input with only blank lines after it.
    if (rows.empty()) {
        refuse("no combinations after the header");
    }
    return rows;
}

void WriteDesign(std::ostream& out, const std::vector<DesignRow>& rows, std::int64_t runs) {
    // The runs column is written only when some row sets its own runs. A design without it reads
    // back with every row at 0, the request's runs.
    const bool ownRuns =
        std::any_of(rows.begin(), rows.end(), [](const DesignRow& row) { return row.runs > 0; });
    for (const RuleParameter& p : kRuleParameters) {
        out << (p.parameter == kParameters.front() ? "" : ",") << p.column;
    }
    out << (ownRuns ? ",runs\n" : "\n");
    for (const DesignRow& row : rows) {
        for (std::size_t i = 0; i < kParameterCount; ++i) {
            out << (i == 0 ? "" : ",") << row.values[i];
        }
        if (ownRuns) {
            // Rows with 0 are written with the runs passed in, since ReadDesign accepts only 1 or
            // more in the column; the written file therefore reads back.
            out << ',' << (row.runs > 0 ? row.runs : runs);
        }
        out << '\n';
    }
}

}  // namespace kelvane::explore
