/*
 * Turns a table of per-cycle rows into the summary's columns, one row per planned run. It reads
 * the table's chronon, fish, sharks and optional run columns as contiguous typed arrays. It then
 * walks the rows once, in order, feeding the consecutive rows of each planned run into a
 * RunSummary. The schema's numeric summary columns go into numpy arrays of the schema's dtype, and
 * its text column into a list of strings. The result is the plan's columns, copied, followed by
 * the schema's columns.
 */
#include "TableSummary.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "RunSchema.h"
#include "RunSummary.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace kelvane {

namespace {

template <typename T>
py::array_t<T> ColumnOf(const py::dict& table, const char* name) {
    // `forcecast` converts to T, and `c_style` makes the array contiguous; either may produce a
    // copy. For example, int64 chronons become int32.
    return py::array_t<T, py::array::c_style | py::array::forcecast>(
        py::reinterpret_borrow<py::object>(PyDict_GetItemString(table.ptr(), name)));
}

}  // namespace

std::vector<NamedColumn> SummaryColumns(const py::dict& table, const py::dict& plan) {
    const auto planned = ColumnOf<std::int64_t>(plan, "run");
    const py::ssize_t runs = planned.size();
    // A run's table has no run column; all its rows then belong to its single planned run.
    const bool oneRun = PyDict_GetItemString(table.ptr(), "run") == nullptr;
    const auto chronon = ColumnOf<std::int32_t>(table, "chronon");
    const auto fish = ColumnOf<std::int32_t>(table, "fish");
    const auto sharks = ColumnOf<std::int32_t>(table, "sharks");
    // When there is one run this is only a placeholder; the `oneRun ||` short-circuit means it is
    // never read.
    const auto run = oneRun ? py::array_t<std::int64_t>(0) : ColumnOf<std::int64_t>(table, "run");
    const py::ssize_t rows = chronon.size();

    // The summary's own columns as the run schema gives them: each one's value read from
    // the run's RunSummary, typed as the schema says (NaN where a value does not exist).
    const std::vector<SummaryColumn>& own = RunSchema::SummaryColumns();
    std::vector<py::array> arrays;
    std::vector<py::list> texts(own.size());
    const py::module_ numpy = py::module_::import("numpy");
    for (const SummaryColumn& column : own) {
        // A column without a number function is a text column: it gets an empty placeholder here
        // and fills a string list instead.
        arrays.push_back(column.number == nullptr
                             ? py::array()
                             : py::array(py::dtype(std::string(column.column.dtype)), runs));
    }
    py::ssize_t row = 0;
    for (py::ssize_t k = 0; k < runs; ++k) {
        RunSummary summary;
        // Rows are consumed while their run equals the k-th planned run. For example, plan [1, 2]
        // and run column [1, 1, 1, 2, 2] give rows 0–2 to k = 0 and rows 3–4 to k = 1. A planned
        // run with no rows gets an empty summary.
        for (; row < rows && (oneRun || run.at(row) == planned.at(k)); ++row) {
            summary.Add({chronon.at(row), fish.at(row), sharks.at(row)});
        }
        for (std::size_t i = 0; i < own.size(); ++i) {
            if (own[i].number == nullptr) {
                texts[i].append(RunEndText(summary.End()));
            } else {
                // Through the array's own item setter: any of the schema's numpy types.
                arrays[i].attr("__setitem__")(k, own[i].number(summary));
            }
        }
    }
    std::vector<NamedColumn> columns;
    for (const auto& [name, column] : plan) {
        // The plan's columns are copied, so the summary does not share arrays with the record's
        // plan.
        columns.emplace_back(py::str(name), py::array(column.attr("copy")()));
    }
    for (std::size_t i = 0; i < own.size(); ++i) {
        columns.emplace_back(own[i].column.name,
                             own[i].number == nullptr
                                 ? py::array(numpy.attr("array")(texts[i], "dtype"_a = "U"))
                                 : arrays[i]);
    }
    return columns;
}

}  // namespace kelvane
