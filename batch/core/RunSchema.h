#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RunSummary.h"

namespace kelvane {

// The run schema: every column of the tables a run makes, in one place for every host. The
// long table is the run columns then a cycle's; the summary the run columns then the
// summary's own; the statistics the parameters' run columns then theirs (StatsTable gives
// their order and values, this their descriptions). The CSV header and rows, the data
// package's schemas, the snapshot's run attributes and the Python module's columns read it;
// the run columns come from the parameter table (RuleParameters.h), so that a parameter
// added there is a column of every table.

// What a column holds: a data package's field type.
enum class ColumnType { Integer, Number, Boolean, Text };

struct RunColumn {
    std::string name;
    ColumnType type;
    std::string_view dtype;        // the Python module's numpy type: "int32", "float64", "U"...
    std::string_view unit;         // what its numbers count ("chronons", "%"), or nothing
    std::string_view description;  // as the data package's schema gives it
};

// A summary column with how its value is read from a run's RunSummary: as the CSV writes
// it (nothing for a value that does not exist), and as a number (NaN then; the end column,
// text, has none).
struct SummaryColumn {
    RunColumn column;
    void (*write)(std::string& out, const RunSummary& run);
    double (*number)(const RunSummary& run);
};

class RunSchema {
public:
    // run, seed, then one column per parameter, in the parameter table's order (a switch is
    // boolean, written 0 or 1).
    static const std::vector<RunColumn>& RunColumns();
    // chronon, fish, sharks: one cycle's counts.
    static const std::vector<RunColumn>& CycleColumns();
    // cycles, end, end_chronon, then the minimum, maximum and mean of each population.
    static const std::vector<SummaryColumn>& SummaryColumns();

    // The measures table's columns that the statistics summarise, in their order, each
    // described as one field's value. A sweep that measured one of them adds to the
    // statistics, after their own columns, `measured_runs` and for each such column M: M,
    // M_sd, M_low, M_high, the mean over the combination's runs of each run's mean of M over
    // its measured chronons after the first 100 cycles, as the settled means are taken.
    static const std::vector<RunColumn>& MeasureStatsColumns();

    // The description of a column of the statistics beyond the parameters (runs,
    // fish_extinct, fish_mean, fish_patch_max, ...; an interval's ends are described from
    // their value's column); nothing for a name the schema does not know.
    static std::optional<std::string> StatsDescription(std::string_view name);

    // The place of a summary column among the summary's own columns (after the run columns).
    static std::size_t SummaryIndex(std::string_view name);

    // Any run, cycle or summary column by name; nullptr for another name.
    static const RunColumn* Find(std::string_view name);

    // The column names joined by commas, as a CSV header without its line end.
    static std::string Header(const std::vector<RunColumn>& columns);
};

}  // namespace kelvane
