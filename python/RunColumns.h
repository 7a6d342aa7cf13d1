#pragma once

// The columns every table of runs repeats for each of its rows (the long table, the
// records of a sweep): the run's number, seed and parameters, as RunSchema names them.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "SweepPlan.h"
#include "TableBinding.h"

namespace kelvane {

// A new numpy column of `rows` values, and where its values go.
template <typename T>
std::pair<pybind11::array, T*> NewColumn(std::size_t rows) {
    pybind11::array_t<T> column(static_cast<pybind11::ssize_t>(rows));
    T* data = column.mutable_data();
    return {std::move(column), data};
}

// The run columns of a table (RunSchema: run, seed, the parameters), each run's values
// over a range of rows, filled with the interpreter lock released: the arrays are ours
// alone until returned.
class RunColumnArrays {
public:
    explicit RunColumnArrays(std::size_t rows);
    // Rows begin .. end - 1 are the run's.
    void Fill(std::size_t begin, std::size_t end, const PlannedRun& run);
    // The columns by name, in the schema's order.
    std::vector<NamedColumn> Columns() const;

private:
    struct ParameterColumn {
        pybind11::array array;
        std::int32_t* numbers;
        bool* switches;
    };
    pybind11::array run_;
    std::int64_t* runs_ = nullptr;
    pybind11::array seed_;
    std::uint32_t* seeds_ = nullptr;
    std::vector<ParameterColumn> parameters_;
};

}  // namespace kelvane
