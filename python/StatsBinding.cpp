/*
 * Computes the statistics of a sweep's replicates for Python, one row per combination of
 * parameters, from a long table held in Python objects. FeedStats copies the run, parameter,
 * chronon, fish and sharks columns into int64 vectors, checks the row order with RowOrder and
 * RunLengths, and streams each run's cycles into a StatsStream. FeedMeasures then streams an
 * optional measures table into the same stream, checked against the runs FeedStats returned, so it
 * must come after FeedStats. Stats reads the stream's combinations back as a dict of numpy arrays,
 * and RegisterStats binds it as kelvane.stats and as SweepTable.stats. Both feeders release the
 * interpreter lock only after every Python column has been copied.
 */
#include "StatsBinding.h"

#include <pybind11/numpy.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BatchRun.h"
#include "MeasuresTable.h"
#include "RowOrder.h"
#include "RunSchema.h"
#include "StatsStream.h"
#include "StatsTable.h"

namespace py = pybind11;

namespace kelvane {

namespace {

// The first line, followed by the "--" line, gives Python the function's signature; the text after
// it is the docstring shown by help().
constexpr const char* kStatsDoc = R"doc(stats(table, *, measures=None)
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

`measures` (a SweepTable's measures() or the --measures table read back, of the same runs)
adds the columns kelvane-batch --stats has when the sweep measured: measured_runs, then for
fish_patches, fish_patch_mean, fish_patch_max, the same for sharks, contacts_per_shark,
g_ff_1, g_ss_1 and g_fs_1 (those the measures have) the mean over a combination's runs of
each run's mean over its measured chronons after the first 100, its sd and its 95 % interval
(name_low, name_high). Its rows are held to the order of a table written with
--measure-every K (K read from the runs' second chronon). SweepTable.stats() adds the
measures of a sweep made with measure=.
)doc";

// The columns the statistics read (RunSchema): run, the parameters, then chronon, fish and
// sharks; the seed is not needed.
const std::vector<std::string>& NeededColumns() {
    // Built once, on the first call, and then shared. Its order fixes the indices used below: run
    // at 0, the parameters at 1 to kParameterCount, then the cycle columns.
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
// With three parameters, for example, run is at 0, the parameters at 1 to 3, chronon at 4, fish at
// 5 and sharks at 6; fish and sharks are always read at +1 and +2 from this index.
constexpr std::size_t kChrononColumn = 1 + kParameterCount;

std::vector<std::int64_t> ColumnValues(const py::object& table, const std::string& name) {
    py::object column;
    try {
        // Only a missing column (a KeyError) becomes the ValueError below; any other error from
        // indexing the table propagates as it was raised.
        column = table[py::str(name)];
    } catch (const py::error_already_set& error) {
        if (!error.matches(PyExc_KeyError)) {
            throw;
        }
        throw py::value_error(std::string("stats: the table has no column '") + name +
                              "' (it takes a sweep's long table)");
    }
    // numpy.asarray takes a numpy array, a pandas Series or a list alike. forcecast converts other
    // dtypes to int64, and c_style makes the data contiguous so it can be copied as one range.
    const auto values = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>(
        py::module_::import("numpy").attr("asarray")(column));
    return {values.data(), values.data() + values.size()};
}

// Values passed on to the settings and to stream.Cycle are taken as int32, so a value such as
// 3000000000 is refused with a ValueError rather than wrapped.
std::int32_t Narrow(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw py::value_error("stats: the value " + std::to_string(value) +
                              " does not fit the table's columns");
    }
    return static_cast<std::int32_t>(value);
}

// A column of `measures` as floats (NaN for an empty cell), or nothing when it lacks it.
std::optional<std::vector<double>> MeasureValues(const py::object& measures,
                                                 const std::string& name) {
    // Asks the object's own __contains__, so a dict and a DataFrame both answer by column name.
    if (!py::bool_(measures.attr("__contains__")(py::str(name)))) {
        return std::nullopt;
    }
    const auto values = py::array_t<double, py::array::c_style | py::array::forcecast>(
        py::module_::import("numpy").attr("asarray")(measures[py::str(name)], "float64"));
    return std::vector<double>(values.data(), values.data() + values.size());
}

// Feeds the measures table's rows to `stream`, checked against the table's runs (each run's
// parameters): the rows of a run together, its chronons those --measure-every K keeps.
void FeedMeasures(const py::object& measures, StatsStream& stream,
                  const std::map<std::int64_t, std::vector<std::int64_t>>& runs) {
    // The header SettledMeasures reads: the run columns, chronon, then the measures'.
    std::vector<std::string> header;
    for (const RunColumn& column : RunSchema::RunColumns()) {
        header.push_back(column.name);
    }
    // Chronon's index is the number of run columns, so it sits right after them. The parameters
    // are at 2 + p, after run and the second run column.
    const std::size_t chronon = header.size();
    header.emplace_back("chronon");
    std::vector<std::vector<double>> columns;
    for (const std::string& name : header) {
        auto values = MeasureValues(measures, name);
        // Every run column is required except the second. When that one is missing it is kept as
        // an empty vector, and it is never read.
        if (!values && name != RunSchema::RunColumns()[1].name) {
            throw py::value_error("stats: the measures have no column '" + name +
                                  "' (they take a sweep's measures table)");
        }
        columns.push_back(values.value_or(std::vector<double>()));
    }
    // Only the measure columns the table has are added, so the header, and with it the reported
    // columns, follow the measures present.
    for (const RunColumn& column : RunSchema::MeasureStatsColumns()) {
        if (auto values = MeasureValues(measures, column.name)) {
            header.push_back(column.name);
            columns.push_back(std::move(*values));
        }
    }
    // Row count comes from run, and every other column's length is held to it. Column 1 is skipped
    // because it may be empty.
    const std::size_t rows = columns[0].size();
    for (std::size_t c = 0; c < header.size(); ++c) {
        if (c != 1 && columns[c].size() != rows) {
            throw py::value_error("stats: the measures' column '" + header[c] +
                                  "' is not as long as their column 'run'");
        }
    }
    // Cells are stored as doubles, so the run number and chronon are truncated back to int64 when
    // read.
    auto runAt = [&](std::size_t r) { return static_cast<std::int64_t>(columns[0][r]); };
    auto chrononAt = [&](std::size_t r) { return static_cast<std::int64_t>(columns[chronon][r]); };
    // The lock is released only after every Python column has been copied; from here on only C++
    // vectors are read.
    const py::gil_scoped_release computing;
    // A first pass over every row lets MeasuredEvery find K, the stride between measured chronons,
    // before any row is checked against it.
    MeasuresTable::MeasuredEvery every;
    for (std::size_t r = 0; r < rows; ++r) {
        every.Row(runAt(r), chrononAt(r));
    }
    RowOrder order(every.Every());
    std::set<std::int64_t> measured;
    auto refuse = [](std::size_t row, const std::string& cause) {
        throw py::value_error("stats: measures row " + std::to_string(row) + ": " + cause);
    };
    stream.BeginMeasures(header);
    // Column 1 is never copied into this buffer, so it stays NaN in every row sent to the stream.
    std::vector<double> values(header.size(), std::nan(""));
    for (std::size_t r = 0; r < rows; ++r) {
        // A run begins at row 0 and wherever the run number changes. Its order, its presence in
        // the table and its parameters are checked once, at its first row.
        if (r == 0 || runAt(r) != runAt(r - 1)) {
            if (const auto problem = order.BeginRun(runAt(r))) {
                refuse(r, *problem);
            }
            const auto run = runs.find(runAt(r));
            if (run == runs.end()) {
                refuse(r, "run " + std::to_string(runAt(r)) + " is not a run of the table");
            }
            for (std::size_t p = 0; p < kParameterCount; ++p) {
                // Compared as doubles: a measures value of 2.0 matches the table's 2, while 2.5
                // does not.
                if (columns[2 + p][r] != static_cast<double>(run->second[p])) {
                    refuse(r, "run " + std::to_string(runAt(r)) + " has " + header[2 + p] + " " +
                                  stats::NumberText(columns[2 + p][r]) + ", the table's " +
                                  std::to_string(run->second[p]));
                }
            }
            measured.insert(runAt(r));
        }
        // Every row's chronon is checked against the stride K fixed by the first pass.
        if (const auto problem = order.Chronon(chrononAt(r))) {
            refuse(r, *problem);
        }
        for (std::size_t c = 0; c < header.size(); ++c) {
            if (c != 1) {
                values[c] = columns[c][r];
            }
        }
        stream.MeasuresRow(values);
    }
    stream.EndMeasures();
    // Each run of the table must have appeared. A measures table that leaves out runs is refused
    // even when every row it has is in order.
    for (const auto& [run, parameters] : runs) {
        if (!measured.contains(run)) {
            throw py::value_error("stats: run " + std::to_string(run) +
                                  " of the table has no measures");
        }
    }
}

}  // namespace

// Copies every needed column with the lock held. It then walks the rows once with the lock
// released, beginning a run in the stream at each change of run number and ending it at that run's
// last row.
std::map<std::int64_t, std::vector<std::int64_t>> FeedStats(const py::object& table,
                                                            StatsStream& stream) {
    std::vector<std::vector<std::int64_t>> columns;
    for (const std::string& name : NeededColumns()) {
        columns.push_back(ColumnValues(table, name));
        // Each column's length is compared with the length of run, which NeededColumns puts first.
        if (columns.back().size() != columns.front().size()) {
            throw py::value_error("stats: the column '" + name +
                                  "' is not as long as the column 'run'");
        }
    }
    // Keyed by run number, so iterating it gives the runs in ascending number, not in table order.
    std::map<std::int64_t, std::vector<std::int64_t>> runs;  // each run's parameters
    {
        const py::gil_scoped_release computing;
        const std::size_t rows = columns.front().size();
        // The rows are held to the order kelvane-batch --from holds a table's to, with the
        // same words: the statistics need every chronon of every run.
        RowOrder order;
        // RunLengths gathers each run's last chronon, and its Problem is asked only after every
        // run has ended.
        RunLengths lengths;
        auto refuse = [](std::size_t row, const std::string& cause) {
            throw py::value_error("stats: row " + std::to_string(row) + ": " + cause);
        };
        // Ends the run whose last row is `last`. Its last chronon, and whether its last fish count
        // is 0 or LiveCellCount(), go to lengths before the stream closes the run.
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
                // operator[] creates this run's entry. The parameters are taken from the run's
                // first row only; its later rows' parameters are not compared.
                std::vector<std::int64_t>& parameters = runs[columns[0][r]];
                PlotRun run;
                run.number = columns[0][r];
                for (std::size_t p = 0; p < kParameterCount; ++p) {
                    // The settings get the narrowed value, while the returned map keeps the raw
                    // int64 that FeedMeasures compares against.
                    kRuleParameters[p].set(run.settings, Narrow(columns[1 + p][r]));
                    parameters.push_back(columns[1 + p][r]);
                }
                stream.BeginRun(run);
            }
            const std::size_t at = kChrononColumn;
            // Every row's chronon goes through RowOrder, so a gap, a repeat or a chronon out of
            // order is refused with the row's index.
            if (const auto problem = order.Chronon(columns[at][r])) {
                refuse(r, *problem);
            }
            stream.Cycle(
                {Narrow(columns[at][r]), Narrow(columns[at + 1][r]), Narrow(columns[at + 2][r])});
        }
        // An empty table begins no run, so there is no run to end; lengths.Problem() alone then
        // decides.
        if (rows > 0) {
            endRun(rows - 1);
        }
        if (const auto problem = lengths.Problem()) {
            throw py::value_error("stats: " + *problem);
        }
    }
    return runs;
}

namespace {

// Feeds the table, then the measures if any, into one stream, and turns its combinations into
// columns: the parameters first, then StatsColumns, then the measure columns. Each column is a
// numpy array with one element per combination.
py::dict Stats(const py::object& table, const py::object& measures) {
    StatsStream stream;
    const std::map<std::int64_t, std::vector<std::int64_t>> runs = FeedStats(table, stream);
    if (!measures.is_none()) {
        FeedMeasures(measures, stream, runs);
    }

    // Combinations come in the order of their first runs, as the docstring states; every array
    // below follows that order.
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
    // Null when no measures were fed. Then both the rows and the column names stop at
    // StatsColumns, so k indexes the same column in each.
    const stats::SettledMeasures* measured = stream.Measures();
    std::vector<std::vector<std::optional<double>>> rows;
    for (const stats::CombinationStatistics& combination : combinations) {
        rows.push_back(stats::StatsValues(combination));
        if (measured != nullptr) {
            const auto added = stats::MeasureStatsValues(*measured, combination.parameters);
            rows.back().insert(rows.back().end(), added.begin(), added.end());
        }
    }
    std::vector<stats::StatsColumn> named = stats::StatsColumns();
    if (measured != nullptr) {
        const auto added = stats::MeasureStatsColumns(*measured);
        named.insert(named.end(), added.begin(), added.end());
    }
    for (std::size_t k = 0; k < named.size(); ++k) {
        // Count columns become int64 arrays; the others become float64 arrays with NaN for an
        // empty value.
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
    // kw_only makes measures a keyword-only argument, as in the docstring's signature.
    module.def("stats", &Stats, py::arg("table"), py::kw_only(), py::arg("measures") = py::none(),
               kStatsDoc);
    // SweepTable must already be bound on the module, because its attribute is read here.
    const py::object sweepTable = module.attr("SweepTable");
    sweepTable.attr("stats") = py::cpp_function(
        [](const py::object& self) {
            // A sweep made with measure= has its measures in its statistics, as --stats has.
            py::object measures = py::none();
            // A ValueError from measures() is taken to mean a sweep made without measure=, and the
            // statistics are then given without measures; any other error propagates.
            try {
                measures = self.attr("measures")();
            } catch (const py::error_already_set& error) {
                if (!error.matches(PyExc_ValueError)) {
                    throw;
                }
            }
            return Stats(self, measures);
        },
        py::name("stats"), py::is_method(sweepTable),
        py::sibling(py::getattr(sweepTable, "stats", py::none())),
        "stats($self)\n--\n\nThe statistics of the sweep's replicates: kelvane.stats(self), "
        "with measures=self.measures() when the sweep measured.");
}

}  // namespace kelvane
