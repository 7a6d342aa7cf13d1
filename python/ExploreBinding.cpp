/*
 * Backs sample() and sensitivity() and converts sweep()'s design= mapping to rows and back.
 * ValuesRequest turns the settings' keywords into a SweepRequest, the explore library makes design
 * rows from it, and DesignColumns turns rows into numpy columns. ReadDesignArgument goes the other
 * way: it writes a mapping out as the text of a design file and hands it to that file's reader, so
 * a design from Python is refused exactly as a file would be. sensitivity() runs its design
 * through the module's own Python sweep and feeds the resulting table to a stats stream to compute
 * the indices.
 */
#include "ExploreBinding.h"

#include <pybind11/numpy.h>

#include <algorithm>

#include <sstream>
#include <string>
#include <vector>

#include "BatchError.h"
#include "CallArguments.h"
#include "Design.h"
#include "RuleKeywords.h"
#include "SeedArgument.h"
#include "SettingValues.h"
#include "StatsBinding.h"
#include "StatsStream.h"
#include "StudyIndices.h"
#include "SweepRequest.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace kelvane {

namespace {

// The most points a sample takes, as --sample takes them.
constexpr SettingRange kPointsRange{"n", 2, 1000000};

constexpr const char* kSampleDoc =
    R"doc(The design of a sample over the values given: a dict of numpy columns, one per setting as
the tables name them (variant2 as bools), one row per combination, the rows that
kelvane-batch --sample METHOD:N --write-design FILE writes with the same seed and values.

method is "lhs" (a Latin hypercube drawn from seed: in every varied setting each of n equal
strata of its values holds one point) or "sobol" (the first n points of the Sobol sequence;
no seed). A setting given a sequence of values (a list, tuple, range or numpy array; variant2:
a sequence of bools) is varied over them, one given a number keeps it, one not given keeps its
default. A point's coordinate u in [0, 1) takes the value at place floor(u * count) of the
setting's values; points that fall on one combination give one row. pandas.DataFrame(design)
makes it a table, and kelvane.sweep(seed, chronons, design=design) runs it. ValueError without a varied setting.
)doc";

// The settings' keywords, each None by default: a setting not given keeps its default.
std::string SampleKeywords() {
    // Builds "name=None, ..." for the signature lines of sample() and sensitivity(), in
    // RuleKeywords' order.
    std::string text;
    for (const std::string& name : RuleKeywords()) {
        text += (text.empty() ? "" : ", ") + name + "=None";
    }
    return text;
}

// The values of the settings given, as sample() and sensitivity() take them: a sequence
// varies a setting over its values, a number keeps it, a setting not given keeps its default.
SweepRequest ValuesRequest(const CallArguments& a) {
    SweepRequest request;
    // Each setting is looked up by the column name the tables use, so the keywords and the table
    // columns share one spelling.
    for (const RuleParameter& p : kRuleParameters) {
        const py::object value = a[std::string(p.column)];
        // A setting left out is never set on the request, so the request keeps its default value.
        if (value.is_none()) {
            continue;
        }
        // A lone bool becomes a one-value list and keeps the switch; a sequence of bools varies
        // it. Either way the bools are stored as 0 and 1.
        if (p.variation == Variation::Switch) {
            const std::vector<bool> switches =
                py::isinstance<py::bool_>(value)
                    ? std::vector<bool>{ReadSwitch(value, std::string(p.column).c_str())}
                    : ReadSwitchValues(value, std::string(p.column).c_str());
            request.SetValues(p.parameter, {switches.begin(), switches.end()});
        } else {
            request.SetValues(p.parameter, ReadWholeValues(value, RangeOf(p.parameter)));
        }
    }
    return request;
}

py::dict Sample(const CallArguments& a) {
    // method goes through str() first, so any object is accepted for the comparison; its repr
    // appears in the error.
    const std::string method = py::cast<std::string>(py::str(a["method"]));
    if (method != "lhs" && method != "sobol") {
        throw py::value_error("method takes 'lhs' or 'sobol', not " +
                              std::string(py::repr(a["method"])));
    }
    // n must lie in 2..1000000, the range --sample accepts.
    const auto count = static_cast<std::size_t>(ReadWhole(a["n"], kPointsRange));
    const std::uint32_t seed = ReadSeed(a["seed"]);
    const SweepRequest request = ValuesRequest(a);
    const std::vector<DesignRow> rows = explore::SampleDesign(request, method, count, seed);
    // No rows come back when no setting was given a sequence, as the message says.
    if (rows.empty()) {
        throw py::value_error(
            "sample needs a sequence of values of at least one setting, e.g. "
            "fish_breed=range(2, 31)");
    }
    return DesignColumns(rows);
}

// A design value as the design file's text: a switch as 1 or 0, a whole number (Python's or
// numpy's, or a float without a fraction) as its digits, another float as str() gives it, for
// the design's reader to refuse with that text. TypeError for a value that is no number (a
// string's commas or line breaks would change the lines the reader sees).
std::string DesignText(const py::handle& value, const std::string& column, std::size_t row) {
    // Switches are tested first, including numpy bools (dtype kind "b"), so every switch is
    // written as 1 or 0.
    if (py::isinstance<py::bool_>(value) ||
        (py::hasattr(value, "dtype") &&
         py::str(value.attr("dtype").attr("kind")).equal(py::str("b")))) {
        return value.cast<bool>() ? "1" : "0";
    }
    // PyIndex_Check accepts Python ints and integer types that define __index__; int() of them
    // gives plain digits.
    if (PyIndex_Check(value.ptr()) != 0) {
        return py::str(py::int_(py::reinterpret_borrow<py::object>(value)));
    }
    // Past this point only Python floats and float-like numpy scalars (with is_integer and dtype)
    // pass. Strings and other objects are refused here.
    if (PyFloat_Check(value.ptr()) == 0 &&
        !(py::hasattr(value, "is_integer") && py::hasattr(value, "dtype"))) {
        throw py::type_error("design row " + std::to_string(row) + ": " + column +
                             " takes numbers, not " + std::string(py::repr(value)));
    }
    // 5.0 is written "5" and accepted as whole; 5.5 stays "5.5" for the design reader to refuse.
    if (value.attr("is_integer")().cast<bool>()) {
        return py::str(py::int_(value.attr("__int__")()));
    }
    return py::str(value);
}

constexpr const char* kSensitivityDoc =
    R"doc(Which of the settings given as sequences decide the outcomes of the statistics table: the
indices that kelvane-batch --sensitivity METHOD:N --indices FILE writes with the same seed,
values, chronons, runs and stop rule, one row per outcome and varied setting, as a dict of
numpy columns (pandas.DataFrame(indices) makes it a table).

method "sobol" runs Saltelli's n (d + 2) points for d varied settings and gives each
setting's first-order index S1 (the share of the outcome's variance it explains alone) and
total index ST (with all its interactions), each with its 95 % bootstrap interval: the
columns outcome, parameter, S1, S1_low, S1_high, ST, ST_low, ST_high. method "morris" runs n
trajectories of d + 1 points on 4 levels, drawn from seed, and gives Morris's elementary
effects: outcome, parameter, mu, mu_star, sigma. An outcome is a statistic of a combination's
runs (the share of runs in which the fish die out, the settled means, the period, ...); one
that a combination lacks or that does not vary has NaN indices.

The settings are taken as sample() takes them (a sequence varies a setting). The study's
combinations run as kelvane.sweep(seed, chronons, runs=runs, design=...) runs them, each
runs times, with threads, stop_at_extinction, progress, stop and executor as sweep takes
them; seed None draws one. The runs' table is kept in memory while the indices are
computed. record, on_run, measure and design are refused: the study returns its indices,
not its runs (kelvane.sweep takes them). ValueError without a varied setting.
)doc";

py::dict Sensitivity(const py::args& args, const py::kwargs& kwargs) {
    // method and n are the only positions and both are required. Every other argument is
    // keyword-only and nothing is formerly positional.
    static const CallForm form{
        "sensitivity",
        {"method", "n"},
        2,
        Joined(
            Joined({"seed", "chronons", "runs", "threads", "stop_at_extinction"}, RuleKeywords()),
            {"progress", "stop", "executor"}),
        0};
    // These sweep-only keywords are checked before binding, so each gets this explanation rather
    // than an unexpected-keyword error with a suggestion.
    for (const char* sweepOnly :
         {"record", "record_every", "on_run", "measure", "measure_every", "design"}) {
        if (kwargs.contains(sweepOnly)) {
            throw py::type_error(std::string("sensitivity() does not take ") + sweepOnly +
                                 "=: it returns the study's indices, not its runs; "
                                 "kelvane.sweep(design=...) runs a design with it");
        }
    }
    const CallArguments a(form, args, kwargs);
    const std::string method = py::cast<std::string>(py::str(a["method"]));
    if (method != "sobol" && method != "morris") {
        throw py::value_error("method takes 'sobol' or 'morris', not " +
                              std::string(py::repr(a["method"])));
    }
    // The study's seed feeds the design and is also the seed of the sweep below, so the indices
    // and the runs come from one seed.
    const explore::Study study{method, static_cast<std::size_t>(ReadWhole(a["n"], kPointsRange)),
                               ReadSeed(a["seed"])};
    const SweepRequest request = ValuesRequest(a);
    const std::vector<DesignRow> rows = explore::StudyDesign(request, study);
    if (rows.empty()) {
        throw py::value_error(
            "sensitivity needs a sequence of values of at least one setting, e.g. "
            "fish_breed=range(2, 31)");
    }
    // The sweep goes through the Python module, so its argument checks, progress, stop token and
    // executor behave as for a user's call. The whole design goes in as DesignColumns.
    const py::module_ kelvane = py::module_::import("kelvane");
    py::dict sweepArguments("runs"_a = a["runs"], "threads"_a = a["threads"],
                            "stop_at_extinction"_a = a["stop_at_extinction"],
                            "progress"_a = a["progress"], "stop"_a = a["stop"],
                            "executor"_a = a["executor"], "design"_a = DesignColumns(rows));
    const py::object table = kelvane.attr("sweep")(
        study.seed, a["chronons"].is_none() ? py::int_(request.chronons) : a["chronons"],
        **sweepArguments);
    StatsStream stream;
    // The whole run table is fed into the stream before any index is computed, which is why it
    // stays in memory.
    FeedStats(table, stream);
    const explore::StudyIndices indices =
        explore::ComputeIndices(request, study, stream.Statistics());
    py::list outcomes;
    py::list parameters;
    // Outcome and parameter names become two numpy string columns in row order.
    for (const explore::StudyIndices::Row& row : indices.rows) {
        outcomes.append(row.outcome);
        parameters.append(row.parameter);
    }
    const py::module_ numpy = py::module_::import("numpy");
    py::dict result("outcome"_a = numpy.attr("array")(outcomes, "dtype"_a = "str"),
                    "parameter"_a = numpy.attr("array")(parameters, "dtype"_a = "str"));
    // Each index k becomes a float64 column whose entry r is rows[r].values[k], keeping all
    // columns aligned by row.
    for (std::size_t k = 0; k < indices.columns.size(); ++k) {
        py::array_t<double> column(static_cast<py::ssize_t>(indices.rows.size()));
        for (std::size_t r = 0; r < indices.rows.size(); ++r) {
            column.mutable_data()[r] = indices.rows[r].values[k];
        }
        result[py::str(indices.columns[k])] = column;
    }
    return result;
}

}  // namespace

std::vector<DesignRow> ReadDesignArgument(const py::handle& design, const SweepRequest& request) {
    // Any mapping is checked by duck typing (keys and __getitem__), so dicts, DataFrames and
    // sample()'s result all pass.
    if (!py::hasattr(design, "keys") || !py::hasattr(design, "__getitem__")) {
        throw py::type_error(
            "design must be a mapping of columns (a dict of sequences, a pandas.DataFrame or "
            "what sample() returns), not " +
            std::string(py::str(py::type::handle_of(design).attr("__name__"))));
    }
    std::vector<std::string> names;
    std::vector<py::list> columns;
    for (const py::handle key : design.attr("keys")()) {
        if (!py::isinstance<py::str>(key)) {
            throw py::type_error("design's column names must be strings, not " +
                                 std::string(py::repr(key)));
        }
        const py::object column = design[key];
        // A string is iterable but would split into characters, so it is refused as a column.
        if (py::isinstance<py::str>(column) || !py::hasattr(column, "__iter__")) {
            throw py::type_error("design's column '" + key.cast<std::string>() +
                                 "' must be a sequence of values, not " +
                                 std::string(py::repr(column)));
        }
        names.push_back(key.cast<std::string>());
        // Each column is converted to a list, which gives indexing by row and a length for the
        // comparison below.
        columns.emplace_back(column);
    }
    // An empty mapping has no rows to run.
    if (names.empty()) {
        throw py::value_error(
            "design has no columns: give one per varied setting, e.g. "
            "{\"fish_breed\": [2, 5, 9]}");
    }
    for (std::size_t k = 1; k < columns.size(); ++k) {
        // Every column is compared with the first one, so the error names the first column and the
        // one that differs.
        if (columns[k].size() != columns.front().size()) {
            throw py::value_error("design's columns differ in length: '" + names.front() +
                                  "' has " + std::to_string(columns.front().size()) + " values, '" +
                                  names[k] + "' " + std::to_string(columns[k].size()));
        }
    }
    // The columns as the lines of a design file: the header is line 1, row r line r + 2.
    std::ostringstream text;
    // The header lists the column names in the mapping's key order; the reader matches them to
    // settings by name.
    for (std::size_t k = 0; k < names.size(); ++k) {
        text << (k == 0 ? "" : ",") << names[k];
    }
    text << '\n';
    for (std::size_t r = 0; r < columns.front().size(); ++r) {
        for (std::size_t k = 0; k < columns.size(); ++k) {
            // Each cell goes through DesignText, so type errors name the column and a row counted
            // from 0.
            text << (k == 0 ? "" : ",") << DesignText(columns[k][r], names[k], r);
        }
        text << '\n';
    }
    auto row = [](std::int64_t line) { return "row " + std::to_string(line - 2); };
    const explore::DesignPlaces places{"design",
                                       [row](std::int64_t line) {
                                           // Lines before 2 (the header) are reported as just
                                           // "design", without a row.
                                           return line < 2 ? std::string("design")
                                                           : "design " + row(line);
                                       },
                                       row};
    std::istringstream in(text.str());
    try {
        // The reader caps the total runs at kMaxRuns. Its Refusal message becomes a ValueError
        // unchanged.
        return explore::ReadDesign(in, places, request, kMaxRuns);
    } catch (const Refusal& refusal) {
        throw py::value_error(refusal.what());
    }
}

py::dict DesignColumns(const std::vector<DesignRow>& rows) {
    py::dict design;
    // Columns follow kRuleParameters' order, so index i matches each row's values[i]. Every
    // parameter gets a column, even those the design does not vary.
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        const RuleParameter& p = kRuleParameters[i];
        if (p.variation == Variation::Switch) {
            py::array_t<bool> column(static_cast<py::ssize_t>(rows.size()));
            for (std::size_t r = 0; r < rows.size(); ++r) {
                // Any nonzero switch value becomes True.
                column.mutable_data()[r] = rows[r].values[i] != 0;
            }
            design[py::str(std::string(p.column))] = column;
        } else {
            py::array_t<std::int32_t> column(static_cast<py::ssize_t>(rows.size()));
            for (std::size_t r = 0; r < rows.size(); ++r) {
                column.mutable_data()[r] = rows[r].values[i];
            }
            design[py::str(std::string(p.column))] = column;
        }
    }
    // A runs column appears only when some row has its own replicate count (runs > 0). Rows with 0
    // then keep 0 in it.
    if (std::any_of(rows.begin(), rows.end(), [](const DesignRow& row) { return row.runs > 0; })) {
        py::array_t<std::int64_t> column(static_cast<py::ssize_t>(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            column.mutable_data()[r] = rows[r].runs;
        }
        design["runs"] = column;
    }
    return design;
}

void RegisterExplore(py::module_& module) {
    static const CallForm sampleForm{
        "sample", {"method", "n"}, 2, Joined({"seed"}, RuleKeywords()), 0};
    module.def(
        "sample",
        [](const py::args& args, const py::kwargs& kwargs) {
            return Sample(CallArguments(sampleForm, args, kwargs));
        },
        WithSignature("sample(method, n, *, seed=None, " + SampleKeywords() + ")", kSampleDoc)
            .c_str());
    module.def("sensitivity", &Sensitivity,
               WithSignature("sensitivity(method, n, *, seed=None, chronons=" +
                                 std::to_string(SweepRequest{}.chronons) +
                                 ", runs=1, threads=None, stop_at_extinction=True, " +
                                 SampleKeywords() + ", progress=None, stop=None, executor=None)",
                             kSensitivityDoc)
                   .c_str());
}

}  // namespace kelvane
