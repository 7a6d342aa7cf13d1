#include "StatsBinding.h"

#include <pybind11/numpy.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BatchRun.h"
#include "RowOrder.h"
#include "RunSchema.h"
#include "StatsStream.h"
#include "StatsTable.h"

namespace py = pybind11;

namespace kelvane {

namespace {

constexpr const char* kStatsDoc = R"doc(stats(table)
--

The statistics of a sweep's replicates, one row per combination of parameters in the order
of their first runs: the columns of `kelvane-batch --stats`, equal to its file for the same
sweep (README, "Statistics", defines them). The table is a SweepTable or any mapping of
equal-length columns run, fish_percent, shark_percent, fish_breed, shark_breed, fasting,
variant2, chronon, fish and sharks (a pandas DataFrame of the long table read back), each
run's rows together and every chronon of it in order from 1, as kelvane-batch --from takes a
table: a table shuffled, filtered, thinned (--every) or cut short is refused with a ValueError
naming the row (counted from 0) and the cause, in the words of kelvane-batch. Returns a dict of numpy arrays: the parameters
and the counts as integers, the rest as floats with NaN where the file has an empty cell.
)doc";

// The columns the statistics read (RunSchema): run, the parameters, then chronon, fish and
// sharks; the seed is not needed.
const std::vector<std::string>& NeededColumns() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> needed = {RunSchema::RunColumns()[0].name};
        for (const RuleParameter& p : kRuleParameters) {
            needed.emplace_back(p.column);
        }
        for (const RunColumn& column : RunSchema::CycleColumns()) {
            needed.push_back(column.name);
        }
        return needed;
    }();
    return names;
}
constexpr std::size_t kChrononColumn = 1 + kParameterCount;

std::vector<std::int64_t> ColumnValues(const py::object& table, const std::string& name) {
    py::object column;
    try {
        column = table[py::str(name)];
    } catch (const py::error_already_set& error) {
        if (!error.matches(PyExc_KeyError)) {
            throw;
        }
        throw py::value_error(std::string("stats: the table has no column '") + name +
                              "' (it takes a sweep's long table)");
    }
    const auto values = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>(
        py::module_::import("numpy").attr("asarray")(column));
    return {values.data(), values.data() + values.size()};
}

std::int32_t Narrow(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw py::value_error("stats: the value " + std::to_string(value) +
                              " does not fit the table's columns");
    }
    return static_cast<std::int32_t>(value);
}

py::dict Stats(const py::object& table) {
    std::vector<std::vector<std::int64_t>> columns;
    for (const std::string& name : NeededColumns()) {
        columns.push_back(ColumnValues(table, name));
        if (columns.back().size() != columns.front().size()) {
            throw py::value_error("stats: the column '" + name +
                                  "' is not as long as the column 'run'");
        }
    }
    StatsStream stream;
    {
        const py::gil_scoped_release computing;
        const std::size_t rows = columns.front().size();
        // The rows are held to the order kelvane-batch --from holds a table's to, with the
        // same words: the statistics need every chronon of every run.
        RowOrder order;
        RunLengths lengths;
        auto refuse = [](std::size_t row, const std::string& cause) {
            throw py::value_error("stats: row " + std::to_string(row) + ": " + cause);
        };
        auto endRun = [&](std::size_t last) {
            const std::int64_t fish = columns[kChrononColumn + 1][last];
            lengths.EndRun(columns[0][last], order.LastChronon(),
                           fish == 0 || fish == LiveCellCount());
            stream.EndRun();
        };
        for (std::size_t r = 0; r < rows; ++r) {
            if (r == 0 || columns[0][r] != columns[0][r - 1]) {
                if (r > 0) {
                    endRun(r - 1);
                }
                if (const auto problem = order.BeginRun(columns[0][r])) {
                    refuse(r, *problem);
                }
                PlotRun run;
                run.number = columns[0][r];
                for (std::size_t p = 0; p < kParameterCount; ++p) {
                    kRuleParameters[p].set(run.settings, Narrow(columns[1 + p][r]));
                }
                stream.BeginRun(run);
            }
            const std::size_t at = kChrononColumn;
            if (const auto problem = order.Chronon(columns[at][r])) {
                refuse(r, *problem);
            }
            stream.Cycle(
                {Narrow(columns[at][r]), Narrow(columns[at + 1][r]), Narrow(columns[at + 2][r])});
        }
        if (rows > 0) {
            endRun(rows - 1);
        }
        if (const auto problem = lengths.Problem()) {
            throw py::value_error("stats: " + *problem);
        }
    }

    const auto& combinations = stream.Statistics().Combinations();
    const auto count = static_cast<py::ssize_t>(combinations.size());
    py::dict result;
    const std::vector<std::string>& parameters = StatsParameterColumns();
    for (std::size_t p = 0; p < parameters.size(); ++p) {
        py::array_t<std::int64_t> values(count);
        for (py::ssize_t c = 0; c < count; ++c) {
            values.mutable_at(c) = combinations[static_cast<std::size_t>(c)].parameters[p];
        }
        result[py::str(parameters[p])] = values;
    }
    std::vector<std::vector<std::optional<double>>> rows;
    for (const stats::CombinationStatistics& combination : combinations) {
        rows.push_back(stats::StatsValues(combination));
    }
    const std::vector<stats::StatsColumn>& named = stats::StatsColumns();
    for (std::size_t k = 0; k < named.size(); ++k) {
        if (named[k].count) {
            py::array_t<std::int64_t> values(count);
            for (py::ssize_t c = 0; c < count; ++c) {
                values.mutable_at(c) =
                    static_cast<std::int64_t>(*rows[static_cast<std::size_t>(c)][k]);
            }
            result[py::str(named[k].name)] = values;
        } else {
            py::array_t<double> values(count);
            for (py::ssize_t c = 0; c < count; ++c) {
                values.mutable_at(c) = rows[static_cast<std::size_t>(c)][k].value_or(
                    std::numeric_limits<double>::quiet_NaN());
            }
            result[py::str(named[k].name)] = values;
        }
    }
    return result;
}

}  // namespace

void RegisterStats(py::module_& module) {
    module.def("stats", &Stats, py::arg("table"), kStatsDoc);
    const py::object sweepTable = module.attr("SweepTable");
    sweepTable.attr("stats") = py::cpp_function(
        [](const py::object& self) { return Stats(self); }, py::name("stats"),
        py::is_method(sweepTable), py::sibling(py::getattr(sweepTable, "stats", py::none())),
        "stats($self)\n--\n\nThe statistics of the sweep's replicates: kelvane.stats(self).");
}

}  // namespace kelvane
