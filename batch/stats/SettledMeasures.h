#pragma once

// The measures table read as the statistics and the measures plot take it: per combination of
// parameters, each run's mean of chosen columns over its measured chronons after the settling
// cycles, gathered over the combination's runs.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MeanInterval.h"

namespace kelvane::stats {

class SettledMeasures {
public:
    // `header`: the measures table's columns (run, seed, the parameters, chronon, ...);
    // `columns`: the names whose settled means are gathered, in this order. A name the header
    // lacks gathers nothing.
    SettledMeasures(const std::vector<std::string>& header, std::vector<std::string> columns);

    // One row as numbers (NaN for an empty cell), a run's rows together. A row of another
    // width is skipped. A run that has no value of a column after the settling cycles adds
    // nothing to that column.
    void Row(const std::vector<double>& values);
    // Ends the run being read; Combinations() holds it afterwards. Rows may follow.
    void EndRun();

    struct Combination {
        std::vector<std::int32_t> parameters;  // in the header's order
        std::int64_t runs = 0;                 // runs with a measured chronon after settling
        std::vector<Moments> means;            // per column: the runs' settled means
    };
    // In the order of their first runs.
    const std::vector<Combination>& Combinations() const { return combinations_; }
    // The combination with these parameters, or null when none of its runs was read.
    const Combination* Find(const std::vector<std::int32_t>& parameters) const;
    const std::vector<std::string>& Columns() const { return columns_; }
    // Whether the header has the column `name`.
    bool Has(const std::string& name) const;

private:
    std::vector<std::string> header_;
    std::vector<std::string> columns_;
    std::vector<std::size_t> at_;  // each column's place in the header (header size: none)
    std::size_t runColumn_;
    std::size_t chrononColumn_;
    std::vector<Combination> combinations_;
    std::map<std::vector<std::int32_t>, std::size_t> index_;
    // The run being read.
    bool reading_ = false;
    double run_ = 0;
    std::size_t combination_ = 0;
    bool settled_ = false;  // it had a measured chronon after the settling cycles
    std::vector<double> sums_;
    std::vector<std::int64_t> counts_;
};

}  // namespace kelvane::stats
