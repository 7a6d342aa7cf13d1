#include "StatsTable.h"

#include <charconv>
#include <stdexcept>

#include "ProportionInterval.h"

namespace kelvane::stats {

namespace {

constexpr std::array<const char*, kRunEventCount> kEventColumns = {"fish_extinct", "sharks_extinct",
                                                                   "field_full", "ran_out"};

void AppendEstimate(std::vector<std::optional<double>>& values, const Moments& moments) {
    const std::optional<MeanEstimate> estimate = StudentInterval(moments);
    values.push_back(moments.Count() > 0 ? std::optional(moments.Mean()) : std::nullopt);
    values.push_back(estimate ? std::optional(estimate->sd) : std::nullopt);
    values.push_back(estimate ? std::optional(estimate->low) : std::nullopt);
    values.push_back(estimate ? std::optional(estimate->high) : std::nullopt);
}

std::optional<double> Chronon(std::optional<std::int32_t> chronon) {
    return chronon ? std::optional<double>(*chronon) : std::nullopt;
}

}  // namespace

const std::vector<StatsColumn>& StatsColumns() {
    static const std::vector<StatsColumn> columns = [] {
        std::vector<StatsColumn> names = {{"runs", true}};
        for (const std::string event : kEventColumns) {
            names.insert(names.end(),
                         {{event, true}, {event + "_low", false}, {event + "_high", false}});
        }
        names.push_back({"settled_runs", true});
        for (const std::string s : {"fish", "sharks"}) {
            names.insert(names.end(), {{s + "_mean", false},
                                       {s + "_sd", false},
                                       {s + "_mean_low", false},
                                       {s + "_mean_high", false}});
        }
        names.insert(names.end(), {{"fish_survival_median", false},
                                   {"fish_survival_median_low", false},
                                   {"fish_survival_median_high", false},
                                   {"period_runs", true},
                                   {"period", false},
                                   {"period_sd", false},
                                   {"amplitude", false},
                                   {"lag", false}});
        return names;
    }();
    return columns;
}

std::vector<std::optional<double>> StatsValues(const CombinationStatistics& c) {
    std::vector<std::optional<double>> values;
    values.push_back(static_cast<double>(c.runs));
    for (std::size_t e = 0; e < kRunEventCount; ++e) {
        const Interval interval = WilsonInterval(c.events[e], c.runs);
        values.insert(values.end(),
                      {static_cast<double>(c.events[e]), interval.low, interval.high});
    }
    values.push_back(static_cast<double>(c.fishMean.Count()));
    AppendEstimate(values, c.fishMean);
    AppendEstimate(values, c.sharksMean);
    const SurvivalCurve::MedianInterval limits = c.fishSurvival.MedianLimits();
    values.insert(values.end(),
                  {Chronon(c.fishSurvival.Median()), Chronon(limits.low), Chronon(limits.high)});
    values.push_back(static_cast<double>(c.period.Count()));
    const std::optional<MeanEstimate> period = StudentInterval(c.period);
    values.push_back(c.period.Count() > 0 ? std::optional(c.period.Mean()) : std::nullopt);
    values.push_back(period ? std::optional(period->sd) : std::nullopt);
    values.push_back(c.amplitude.Count() > 0 ? std::optional(c.amplitude.Mean()) : std::nullopt);
    values.push_back(c.lag.Count() > 0 ? std::optional(c.lag.Mean()) : std::nullopt);
    return values;
}

std::string NumberText(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error != std::errc()) {
        throw std::logic_error("a double does not fit in 32 characters");
    }
    return std::string(text, end);
}

void WriteStatsTable(std::ostream& out, const std::vector<std::string>& parameterColumns,
                     const ReplicateStatistics& statistics) {
    std::string line;
    for (const std::string& name : parameterColumns) {
        line += name + ',';
    }
    for (const StatsColumn& column : StatsColumns()) {
        line += column.name + ',';
    }
    line.back() = '\n';
    out << line;
    for (const CombinationStatistics& c : statistics.Combinations()) {
        line.clear();
        for (const std::int32_t value : c.parameters) {
            line += std::to_string(value) + ',';
        }
        for (const std::optional<double>& value : StatsValues(c)) {
            if (value) {
                line += NumberText(*value);
            }
            line += ',';
        }
        line.back() = '\n';
        out << line;
    }
}

}  // namespace kelvane::stats
