/*
 * Builds the column lists of the run, cycle, summary and measures tables as function-local
 * statics, made on first call and kept for the program's life, so the returned references and
 * pointers never dangle. The run columns come from kRuleParameters. Each summary column pairs its
 * column with a writer that appends the CSV text and a reader that returns a double, NaN where a
 * population has no settled spread. StatsDescription builds descriptions from suffixes, a fixed
 * table and the measures columns. Find and SummaryIndex search these lists by name.
 */
#include "RunSchema.h"

#include <array>
#include <charconv>
#include <limits>
#include <utility>

#include "RuleParameters.h"

namespace kelvane {

namespace {

// Returned by the number readers when a run has no settled spread.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

void AppendNumber(std::string& out, std::int64_t value) {
    // 24 characters hold any int64, which needs at most 20 with its sign; only the characters
    // written are appended.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

// A mean as the summary writes it: two decimals.
void AppendFixed(std::string& out, double value) {
    // Rounds to two decimals, e.g. 3.14159 becomes "3.14".
    std::array<char, 48> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 2);
    out.append(buffer.data(), result.ptr);
}

// The description of a parameter: its help up to "; ", after which the help tells how
// the option takes it.
std::string_view DescriptionOf(const RuleParameter& p) {
    // With no "; " in the help, find gives npos and the whole help is kept.
    return p.help.substr(0, p.help.find("; "));
}

std::string_view UnitOf(const RuleParameter& p) {
    std::string_view unit = p.unit;
    // Only leading spaces are dropped; an empty unit stays empty.
    while (!unit.empty() && unit.front() == ' ') {
        unit.remove_prefix(1);
    }
    return unit;
}

// A population's minimum, maximum or mean after the settling cycles.
enum class Spread { Min, Max, Mean };
using Population = std::optional<PopulationSpread> (RunSummary::*)() const;

template <Population Of, Spread Which>
double SpreadValue(const RunSummary& run) {
    // Calls the RunSummary member that Of points to, e.g. &RunSummary::Fish.
    const auto spread = (run.*Of)();
    if (!spread) {
        return kNone;
    }
    // Min and max are integers converted to double.
    return Which == Spread::Min ? spread->min : Which == Spread::Max ? spread->max : spread->mean;
}

template <Population Of, Spread Which>
void WriteSpread(std::string& out, const RunSummary& run) {
    // With no spread nothing is appended, so the CSV cell is left empty.
    if (const auto spread = (run.*Of)()) {
        if constexpr (Which == Spread::Mean) {
            AppendFixed(out, spread->mean);
        } else {
            // Min and max are written as integers, with no decimals.
            AppendNumber(out, Which == Spread::Min ? spread->min : spread->max);
        }
    }
}

// The data package type is Integer for min and max and Number for the mean, but the dtype is
// always float64, so that a NaN can stand for a missing value.
template <Population Of, Spread Which>
SummaryColumn SpreadColumn(const char* name, std::string_view unit, std::string_view description) {
    // NaN stands for a run without settled cycles in the module's columns, so all are floats.
    return {{name, Which == Spread::Mean ? ColumnType::Number : ColumnType::Integer, "float64",
             unit, description},
            WriteSpread<Of, Which>,
            SpreadValue<Of, Which>};
}

}  // namespace

const std::vector<RunColumn>& RunSchema::RunColumns() {
    // The immediately invoked lambda runs once; C++ makes this static initialisation thread-safe.
    static const std::vector<RunColumn> columns = [] {
        std::vector<RunColumn> made = {
            {"run", ColumnType::Integer, "int64", "", "number of the run in its sweep, from 1"},
            {"seed", ColumnType::Integer, "uint32", "",
             "seed of the run's generator: --seed with it re-runs the run alone"}};
        for (const RuleParameter& p : kRuleParameters) {
            // A parameter that varies over numbers is an int32 column; any other is boolean.
            const bool number = p.variation == Variation::Numbers;
            made.push_back({std::string(p.column),
                            number ? ColumnType::Integer : ColumnType::Boolean,
                            number ? "int32" : "bool", UnitOf(p), DescriptionOf(p)});
        }
        return made;
    }();
    return columns;
}

const std::vector<RunColumn>& RunSchema::CycleColumns() {
    static const std::vector<RunColumn> columns = {
        {"chronon", ColumnType::Integer, "int32", "chronons",
         "the chronon the counts were shown at"},
        {"fish", ColumnType::Integer, "int32", "fish", "fish on the field"},
        {"sharks", ColumnType::Integer, "int32", "sharks", "sharks on the field"},
    };
    return columns;
}

const std::vector<SummaryColumn>& RunSchema::SummaryColumns() {
    // The order here is the order SummaryIndex reports. The end column has a null number reader,
    // so callers must check it before calling it.
    static const std::vector<SummaryColumn> columns = {
        {{"cycles", ColumnType::Integer, "int64", "chronons", "cycles the run ran"},
         [](std::string& out, const RunSummary& r) { AppendNumber(out, r.Cycles()); },
         [](const RunSummary& r) { return static_cast<double>(r.Cycles()); }},
        {{"end", ColumnType::Text, "U", "", "the first event the counts showed, or 'ran out'"},
         [](std::string& out, const RunSummary& r) { out += RunEndText(r.End()); },
         nullptr},
        {{"end_chronon", ColumnType::Integer, "int32", "chronons",
          "chronon of that event, or the last chronon"},
         [](std::string& out, const RunSummary& r) { AppendNumber(out, r.EndChronon()); },
         [](const RunSummary& r) { return static_cast<double>(r.EndChronon()); }},
        SpreadColumn<&RunSummary::Fish, Spread::Min>(
            "fish_min", "fish", "fewest fish after the first 100 cycles (empty: none)"),
        SpreadColumn<&RunSummary::Fish, Spread::Max>(
            "fish_max", "fish", "most fish after the first 100 cycles (empty: none)"),
        SpreadColumn<&RunSummary::Fish, Spread::Mean>(
            "fish_mean", "fish", "mean fish after the first 100 cycles (empty: none)"),
        SpreadColumn<&RunSummary::Sharks, Spread::Min>(
            "sharks_min", "sharks", "fewest sharks after the first 100 cycles (empty: none)"),
        SpreadColumn<&RunSummary::Sharks, Spread::Max>(
            "sharks_max", "sharks", "most sharks after the first 100 cycles (empty: none)"),
        SpreadColumn<&RunSummary::Sharks, Spread::Mean>(
            "sharks_mean", "sharks", "mean sharks after the first 100 cycles (empty: none)"),
    };
    return columns;
}

const std::vector<RunColumn>& RunSchema::MeasureStatsColumns() {
    static const std::vector<RunColumn> columns = {
        {"fish_patches", ColumnType::Number, "float64", "patches", "fish patches in a field"},
        {"fish_patch_mean", ColumnType::Number, "float64", "cells", "mean cells of a fish patch"},
        {"fish_patch_max", ColumnType::Number, "float64", "cells",
         "cells of the largest fish patch"},
        {"shark_patches", ColumnType::Number, "float64", "patches", "shark patches in a field"},
        {"shark_patch_mean", ColumnType::Number, "float64", "cells", "mean cells of a shark patch"},
        {"shark_patch_max", ColumnType::Number, "float64", "cells",
         "cells of the largest shark patch"},
        {"contacts_per_shark", ColumnType::Number, "float64", "", "fish-shark contacts per shark"},
        {"g_ff_1", ColumnType::Number, "float64", "", "g(1) fish-fish, next to each other"},
        {"g_ss_1", ColumnType::Number, "float64", "", "g(1) shark-shark, next to each other"},
        {"g_fs_1", ColumnType::Number, "float64", "", "g(1) fish-shark, next to each other"},
    };
    return columns;
}

std::optional<std::string> RunSchema::StatsDescription(std::string_view name) {
    // The array's size must match its count of entries.
    static const std::array<std::pair<std::string_view, std::string_view>, 17> kDescribed = {{
        {"runs", "runs of the combination"},
        {"fish_extinct", "runs whose fish died out"},
        {"sharks_extinct", "runs whose sharks died out"},
        {"field_full", "runs whose fish filled the field"},
        {"ran_out", "runs that ran every chronon"},
        {"settled_runs", "runs that went past the first 100 cycles"},
        {"fish_mean", "mean of the runs' settled fish means (after the first 100 cycles)"},
        {"fish_sd", "standard deviation of the runs' settled fish means"},
        {"sharks_mean", "mean of the runs' settled shark means (after the first 100 cycles)"},
        {"sharks_sd", "standard deviation of the runs' settled shark means"},
        {"fish_survival_median", "median chronon the fish survive to (Kaplan-Meier)"},
        {"period_runs", "runs whose cycles show a period"},
        {"period", "mean period of the cycles, in chronons"},
        {"period_sd", "standard deviation of the period"},
        {"amplitude", "mean swing of the fish, peak to trough"},
        {"lag", "mean lag of the sharks behind the fish, in chronons"},
        {"measured_runs", "runs measured after the first 100 cycles"},
    }};
    constexpr std::string_view kCoexisting = "_coexisting";
    // Recursive: "fish_mean_coexisting" takes the description of "fish_mean" and adds the clause;
    // an unknown base gives nullopt.
    if (name.ends_with(kCoexisting)) {
        const auto of = StatsDescription(name.substr(0, name.size() - kCoexisting.size()));
        if (!of) {
            return std::nullopt;
        }
        // Because this suffix is checked first, "fish_mean_low_coexisting" is described through
        // the _low rule.
        return *of + ", over the runs that coexisted to the end (ran_out)";
    }
    // The base name is quoted as it stands and not looked up: "fish_mean_low" gives "lower end of
    // the 95 % interval of fish_mean".
    for (const auto& [suffix, end] : {std::pair{"_low", "lower"}, std::pair{"_high", "upper"}}) {
        if (name.ends_with(suffix)) {
            const std::string_view of =
                name.substr(0, name.size() - std::string_view(suffix).size());
            return std::string(end) + " end of the 95 % interval of " + std::string(of);
        }
    }
    for (const auto& [known, description] : kDescribed) {
        if (known == name) {
            return std::string(description);
        }
    }
    // Each measure M answers both M and M_sd.
    for (const RunColumn& measure : MeasureStatsColumns()) {
        if (measure.name == name) {
            return "mean of the runs' settled means (measured after the first 100 cycles) of " +
                   std::string(measure.description);
        }
        if (measure.name + "_sd" == name) {
            return "standard deviation of the runs' settled means of " +
                   std::string(measure.description);
        }
    }
    return std::nullopt;
}

std::size_t RunSchema::SummaryIndex(std::string_view name) {
    const std::vector<SummaryColumn>& columns = SummaryColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].column.name == name) {
            return i;
        }
    }
    // For a name that is not found, this returns columns.size(), a past-the-end index the caller
    // can compare against.
    return columns.size();
}

const RunColumn* RunSchema::Find(std::string_view name) {
    // Searches run, then cycle, then summary columns; the first match wins.
    for (const auto* columns : {&RunColumns(), &CycleColumns()}) {
        for (const RunColumn& column : *columns) {
            if (column.name == name) {
                return &column;
            }
        }
    }
    for (const SummaryColumn& column : SummaryColumns()) {
        if (column.column.name == name) {
            // Points into the static vector, so the pointer stays valid.
            return &column.column;
        }
    }
    return nullptr;
}

std::string RunSchema::Header(const std::vector<RunColumn>& columns) {
    std::string header;
    for (const RunColumn& column : columns) {
        // Names are joined as they are, neither quoted nor escaped: run and seed give "run,seed".
        header += (header.empty() ? "" : ",") + column.name;
    }
    return header;
}

}  // namespace kelvane
