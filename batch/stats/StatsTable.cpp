/*
 * Defines the stats table's columns and fills one row per combination: StatsColumns names the
 * columns, and StatsValues produces the values in exactly that order. MeasureStatsColumns and
 * MeasureStatsValues do the same for the optional measures part appended after them.
 * WriteStatsTable joins the header and rows as CSV, leaving a cell empty where a value is absent.
 * Names and values must stay in step: a value added on one side without its name on the other
 * shifts every later column.
 */
#include "StatsTable.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "ProportionInterval.h"
#include "RunSchema.h"

namespace kelvane::stats {

namespace {

// Order follows the event index e used in StatsValues; each name becomes three columns.
constexpr std::array<const char*, kRunEventCount> kEventColumns = {"fish_extinct", "sharks_extinct",
                                                                   "field_full", "ran_out"};

// Pushes four values (mean, sd, low, high), matching the four names the means lambda and
// MeasureStatsColumns give each quantity.
void AppendEstimate(std::vector<std::optional<double>>& values, const Moments& moments) {
    const std::optional<MeanEstimate> estimate = StudentInterval(moments);
    // The mean exists from one value on, while sd and the interval need StudentInterval to give an
    // estimate.
    values.push_back(moments.Count() > 0 ? std::optional(moments.Mean()) : std::nullopt);
    values.push_back(estimate ? std::optional(estimate->sd) : std::nullopt);
    values.push_back(estimate ? std::optional(estimate->low) : std::nullopt);
    values.push_back(estimate ? std::optional(estimate->high) : std::nullopt);
}

// The runs that show a period, its mean and standard deviation, the mean amplitude.
void AppendCycles(std::vector<std::optional<double>>& values, const Moments& period,
                  const Moments& amplitude) {
    // The count of runs showing a period is always written, being a count column.
    values.push_back(static_cast<double>(period.Count()));
    const std::optional<MeanEstimate> estimate = StudentInterval(period);
    values.push_back(period.Count() > 0 ? std::optional(period.Mean()) : std::nullopt);
    values.push_back(estimate ? std::optional(estimate->sd) : std::nullopt);
    // Amplitude gets only a mean, with no sd or interval columns.
    values.push_back(amplitude.Count() > 0 ? std::optional(amplitude.Mean()) : std::nullopt);
}

}  // namespace

const std::vector<StatsColumn>& StatsColumns() {
    static const std::vector<StatsColumn> columns = [] {
        std::vector<StatsColumn> names = {{"runs", true}};
        for (const std::string event : kEventColumns) {
            names.insert(names.end(),
                         {{event, true}, {event + "_low", false}, {event + "_high", false}});
        }
        // Pairs with fishMean.Count() in StatsValues: the runs that gave a settled fish mean.
        names.push_back({"settled_runs", true});
        // The settled means' columns, "fish_mean" ... "sharks_mean_high", each name with
        // `suffix` before its "_low" or "_high".
        auto means = [&names](const std::string& suffix) {
            for (const std::string s : {"fish", "sharks"}) {
                names.insert(names.end(), {{s + "_mean" + suffix, false},
                                           {s + "_sd" + suffix, false},
                                           {s + "_mean" + suffix + "_low", false},
                                           {s + "_mean" + suffix + "_high", false}});
            }
        };
        // An empty suffix gives fish_mean, fish_sd, fish_mean_low, fish_mean_high, then the same
        // four for sharks.
        means("");
        names.insert(names.end(), {{"fish_survival_median", false},
                                   {"fish_survival_median_low", false},
                                   {"fish_survival_median_high", false},
                                   {"period_runs", true},
                                   {"period", false},
                                   {"period_sd", false},
                                   {"amplitude", false},
                                   {"lag", false}});
        // The coexisting runs' figures: "ran_out" counts those runs.
        means("_coexisting");
        names.insert(names.end(), {{"period_runs_coexisting", true},
                                   {"period_coexisting", false},
                                   {"period_sd_coexisting", false},
                                   {"amplitude_coexisting", false}});
        return names;
    }();
    return columns;
}

std::vector<std::optional<double>> StatsValues(const CombinationStatistics& c) {
    std::vector<std::optional<double>> values;
    // Every count column comes first, before the values that may be absent.
    values.push_back(static_cast<double>(c.runs));
    for (std::size_t e = 0; e < kRunEventCount; ++e) {
        // The interval for each event's proportion is computed from its count out of all runs.
        const Interval interval = WilsonInterval(c.events[e], c.runs);
        values.insert(values.end(),
                      {static_cast<double>(c.events[e]), interval.low, interval.high});
    }
    values.push_back(static_cast<double>(c.fishMean.Count()));
    AppendEstimate(values, c.fishMean);
    AppendEstimate(values, c.sharksMean);
    const SurvivalCurve::MedianInterval limits = c.fishSurvival.MedianLimits();
    // The median and each of its limits may be absent on their own, leaving their cells empty.
    values.insert(values.end(), {c.fishSurvival.Median(), limits.low, limits.high});
    AppendCycles(values, c.period, c.amplitude);
    // Lag writes only a mean, matching its single "lag" column.
    values.push_back(c.lag.Count() > 0 ? std::optional(c.lag.Mean()) : std::nullopt);
    AppendEstimate(values, c.coexisting.fishMean);
    AppendEstimate(values, c.coexisting.sharksMean);
    AppendCycles(values, c.coexisting.period, c.coexisting.amplitude);
    return values;
}

SettledMeasures MeasuresForStats(const std::vector<std::string>& header) {
    std::vector<std::string> gathered;
    // Gathered names follow the schema's order, not the header's, and any the header lacks are
    // left out.
    for (const RunColumn& column : RunSchema::MeasureStatsColumns()) {
        if (std::find(header.begin(), header.end(), column.name) != header.end()) {
            gathered.push_back(column.name);
        }
    }
    return SettledMeasures(header, std::move(gathered));
}

std::vector<StatsColumn> MeasureStatsColumns(const SettledMeasures& measures) {
    std::vector<StatsColumn> names = {{"measured_runs", true}};
    for (const std::string& m : measures.Columns()) {
        names.insert(names.end(),
                     {{m, false}, {m + "_sd", false}, {m + "_low", false}, {m + "_high", false}});
    }
    return names;
}

std::vector<std::optional<double>> MeasureStatsValues(const SettledMeasures& measures,
                                                      const std::vector<std::int32_t>& parameters) {
    const SettledMeasures::Combination* combination = measures.Find(parameters);
    // A combination with no measured run gets 0 here.
    std::vector<std::optional<double>> values = {
        static_cast<double>(combination != nullptr ? combination->runs : 0)};
    for (std::size_t c = 0; c < measures.Columns().size(); ++c) {
        // An empty Moments gives four absent values, so every row keeps the same width.
        AppendEstimate(values, combination != nullptr ? combination->means[c] : Moments{});
    }
    return values;
}

std::string NumberText(double value) {
    // Without a format argument, to_chars writes the shortest round-trip text, which stays well
    // under 32 characters.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error != std::errc()) {
        throw std::logic_error("a double does not fit in 32 characters");
    }
    return std::string(text, end);
}

void WriteStatsTable(std::ostream& out, const std::vector<std::string>& parameterColumns,
                     const ReplicateStatistics& statistics, const SettledMeasures* measures) {
    std::string line;
    // Parameter names come first, matching the parameter values that open each row.
    for (const std::string& name : parameterColumns) {
        line += name + ',';
    }
    for (const StatsColumn& column : StatsColumns()) {
        line += column.name + ',';
    }
    if (measures != nullptr) {
        for (const StatsColumn& column : MeasureStatsColumns(*measures)) {
            line += column.name + ',';
        }
    }
    // Turns the trailing comma into the line end; StatsColumns always has "runs", so line is never
    // empty.
    line.back() = '\n';
    out << line;
    // Rows follow the order in which the statistics list their combinations.
    for (const CombinationStatistics& c : statistics.Combinations()) {
        line.clear();
        for (const std::int32_t value : c.parameters) {
            line += std::to_string(value) + ',';
        }
        std::vector<std::optional<double>> values = StatsValues(c);
        if (measures != nullptr) {
            // Measures are looked up by the same parameter vector the statistics key on.
            const auto measured = MeasureStatsValues(*measures, c.parameters);
            values.insert(values.end(), measured.begin(), measured.end());
        }
        for (const std::optional<double>& value : values) {
            // An absent value leaves an empty cell, which the package schema declares as missing.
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
