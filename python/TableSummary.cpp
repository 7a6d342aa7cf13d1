#include "TableSummary.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "RunSummary.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace kelvane {

namespace {

template <typename T>
py::array_t<T> ColumnOf(const py::dict& table, const char* name) {
    return py::array_t<T, py::array::c_style | py::array::forcecast>(
        py::reinterpret_borrow<py::object>(PyDict_GetItemString(table.ptr(), name)));
}

// Minimum, maximum and mean of a population into three columns; NaN where none was kept.
struct SpreadColumns {
    explicit SpreadColumns(py::ssize_t runs) : min(runs), max(runs), mean(runs) {}
    void Set(py::ssize_t k, const std::optional<PopulationSpread>& spread) {
        constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
        min.mutable_at(k) = spread ? spread->min : kNone;
        max.mutable_at(k) = spread ? spread->max : kNone;
        mean.mutable_at(k) = spread ? spread->mean : kNone;
    }
    py::array_t<double> min;
    py::array_t<double> max;
    py::array_t<double> mean;
};

}  // namespace

std::vector<NamedColumn> SummaryColumns(const py::dict& table, const py::dict& plan) {
    const auto planned = ColumnOf<std::int64_t>(plan, "run");
    const py::ssize_t runs = planned.size();
    const bool oneRun = PyDict_GetItemString(table.ptr(), "run") == nullptr;
    const auto chronon = ColumnOf<std::int32_t>(table, "chronon");
    const auto fish = ColumnOf<std::int32_t>(table, "fish");
    const auto sharks = ColumnOf<std::int32_t>(table, "sharks");
    const auto run = oneRun ? py::array_t<std::int64_t>(0) : ColumnOf<std::int64_t>(table, "run");
    const py::ssize_t rows = chronon.size();

    py::array_t<std::int64_t> cycles(runs);
    py::list ends;
    py::array_t<std::int32_t> endChronon(runs);
    SpreadColumns fishSpread(runs);
    SpreadColumns sharkSpread(runs);
    py::ssize_t row = 0;
    for (py::ssize_t k = 0; k < runs; ++k) {
        RunSummary summary;
        for (; row < rows && (oneRun || run.at(row) == planned.at(k)); ++row) {
            summary.Add({chronon.at(row), fish.at(row), sharks.at(row)});
        }
        cycles.mutable_at(k) = summary.Cycles();
        ends.append(RunEndText(summary.End()));
        endChronon.mutable_at(k) = summary.EndChronon();
        fishSpread.Set(k, summary.Fish());
        sharkSpread.Set(k, summary.Sharks());
    }
    std::vector<NamedColumn> columns;
    for (const auto& [name, column] : plan) {
        columns.emplace_back(py::str(name), py::array(column.attr("copy")()));
    }
    const py::array endTexts = py::module_::import("numpy").attr("array")(ends, "dtype"_a = "U");
    columns.insert(columns.end(), {{"cycles", cycles},
                                   {"end", endTexts},
                                   {"end_chronon", endChronon},
                                   {"fish_min", fishSpread.min},
                                   {"fish_max", fishSpread.max},
                                   {"fish_mean", fishSpread.mean},
                                   {"sharks_min", sharkSpread.min},
                                   {"sharks_max", sharkSpread.max},
                                   {"sharks_mean", sharkSpread.mean}});
    return columns;
}

}  // namespace kelvane
