// Answers one of the statistics' questions on numbers read from standard input, one answer a
// line, numbers in their shortest exact form and "nan" for an answer that does not exist:
//   wilson       lines "events trials"        -> "low high"
//   mean         values                       -> "count mean sd low high"
//   survival     lines "time event(0|1)"      -> "median low high", then "time survival se"
//                                                 a step
//   oscillation  a line of fish, one of sharks -> "period amplitude lag"

#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "MeanInterval.h"
#include "Oscillation.h"
#include "ProportionInterval.h"
#include "StatsTable.h"
#include "SurvivalCurve.h"

namespace {

using kelvane::stats::NumberText;

template <typename Number>
std::string Text(const std::optional<Number>& value) {
    return value ? NumberText(static_cast<double>(*value)) : "nan";
}

std::vector<std::int32_t> Counts(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::int32_t> counts;
    std::int32_t count = 0;
    while (in >> count) {
        counts.push_back(count);
    }
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kelvane::stats;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "wilson") {
        std::int64_t events = 0, trials = 0;
        while (std::cin >> events >> trials) {
            const Interval interval = WilsonInterval(events, trials);
            std::cout << NumberText(interval.low) << ' ' << NumberText(interval.high) << '\n';
        }
    } else if (mode == "mean") {
        Moments values;
        double value = 0;
        while (std::cin >> value) {
            values.Add(value);
        }
        const auto estimate = StudentInterval(values);
        std::cout << values.Count() << ' ' << NumberText(values.Mean()) << ' '
                  << Text(estimate ? std::optional(estimate->sd) : std::nullopt) << ' '
                  << Text(estimate ? std::optional(estimate->low) : std::nullopt) << ' '
                  << Text(estimate ? std::optional(estimate->high) : std::nullopt) << '\n';
    } else if (mode == "survival") {
        SurvivalCurve curve;
        std::int32_t time = 0;
        int event = 0;
        while (std::cin >> time >> event) {
            curve.Add(time, event != 0);
        }
        const SurvivalCurve::MedianInterval limits = curve.MedianLimits();
        std::cout << Text(curve.Median()) << ' ' << Text(limits.low) << ' ' << Text(limits.high)
                  << '\n';
        for (const SurvivalCurve::Step& step : curve.Steps()) {
            std::cout << step.time << ' ' << NumberText(step.survival) << ' '
                      << NumberText(step.standardError) << '\n';
        }
    } else if (mode == "oscillation") {
        std::string fish, sharks;
        std::getline(std::cin, fish);
        std::getline(std::cin, sharks);
        const Oscillation o = AnalyseOscillation(Counts(fish), Counts(sharks));
        std::cout << Text(o.period) << ' ' << Text(o.amplitude) << ' ' << Text(o.lag) << '\n';
    } else {
        std::cerr << "stats_probe: the first argument is wilson, mean, survival or oscillation\n";
        return 2;
    }
    return 0;
}
