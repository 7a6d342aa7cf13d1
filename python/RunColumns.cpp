/*
 * Allocates the numpy arrays of a table's run columns once and keeps raw pointers into them. Fill
 * writes each run's range of rows through those pointers, and Columns hands the arrays out by name
 * in RunSchema's order. The row count is fixed at construction, so every Fill range must lie
 * within it.
 */
#include "RunColumns.h"

#include <algorithm>
#include <tuple>

#include "RunSchema.h"

namespace py = pybind11;

namespace kelvane {

RunColumnArrays::RunColumnArrays(std::size_t rows) {
    std::tie(run_, runs_) = NewColumn<std::int64_t>(rows);
    std::tie(seed_, seeds_) = NewColumn<std::uint32_t>(rows);
    for (const RuleParameter& p : kRuleParameters) {
        // Switch parameters get a bool column and the others an int32 column. Exactly one of the
        // two pointers is set, and Fill picks the column by which one is non-null.
        if (p.variation == Variation::Switch) {
            auto [column, data] = NewColumn<bool>(rows);
            parameters_.push_back({std::move(column), nullptr, data});
        } else {
            auto [column, data] = NewColumn<std::int32_t>(rows);
            parameters_.push_back({std::move(column), data, nullptr});
        }
    }
}

void RunColumnArrays::Fill(std::size_t begin, std::size_t end, const PlannedRun& run) {
    // For example, begin 3 and end 7 set rows 3 to 6 to this run's values. Begin equal to end
    // writes nothing.
    std::fill(runs_ + begin, runs_ + end, run.number);
    std::fill(seeds_ + begin, seeds_ + end, run.seed);
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        const std::int32_t value = kRuleParameters[i].get(run.settings);
        ParameterColumn& p = parameters_[i];
        if (p.switches != nullptr) {
            std::fill(p.switches + begin, p.switches + end, value != 0);
        } else {
            std::fill(p.numbers + begin, p.numbers + end, value);
        }
    }
}

std::vector<NamedColumn> RunColumnArrays::Columns() const {
    std::vector<NamedColumn> columns;
    const std::vector<RunColumn>& names = RunSchema::RunColumns();
    columns.emplace_back(names[0].name, run_);
    columns.emplace_back(names[1].name, seed_);
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        // Pairs names[2 + i] with parameters_[i], so RunSchema must list run, seed, then the
        // parameters in kRuleParameters order.
        columns.emplace_back(names[2 + i].name, parameters_[i].array);
    }
    return columns;
}

}  // namespace kelvane
