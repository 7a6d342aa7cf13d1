/*
 * Turns a sensitivity study into the combinations a sweep runs and, after the sweep, into a table
 * of per-parameter indices for each outcome of the statistics table. StudyDesign and
 * ComputeIndices rebuild the same unit points from the study, Saltelli points for "sobol" and
 * Morris trajectories otherwise, so each point's output is matched to its combination's statistics
 * by position. ComputeIndices estimates the indices per outcome and WriteIndices prints them as
 * CSV.
 */
#include "StudyIndices.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>

#include "Design.h"
#include "ElementaryEffects.h"
#include "SobolIndices.h"
#include "StatsStream.h"
#include "StatsTable.h"
#include "UnitSample.h"

namespace kelvane::explore {

namespace {

// The points of the unit cube a study asks for.
UnitPoints StudyPoints(const Study& study, std::size_t d) {
    // Any method other than "sobol" is taken as Morris; count is the number of base points for
    // Sobol and of trajectories for Morris.
    if (study.method == "sobol") {
        return SaltelliPoints(study.count, d);
    }
    // The same seed in ComputeIndices regenerates these trajectories, which is what lets outputs
    // line up with them.
    return MorrisTrajectories(study.count, d, study.seed).points;
}

// The outcomes of a combination's statistics, by the name of their column.
struct Outcome {
    std::string name;
    std::size_t column;
    bool share;  // an event's count, taken as the share of the runs
};

std::vector<Outcome> Outcomes() {
    std::vector<Outcome> outcomes;
    const auto& columns = stats::StatsColumns();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const std::string& name = columns[k].name;
        // Run counts, interval ends and deviations are left out: they describe another column
        // rather than being an outcome.
        if (name.ends_with("runs") || name.ends_with("_low") || name.ends_with("_high") ||
            name.ends_with("_sd")) {
            continue;
        }
        outcomes.push_back({name, k, columns[k].count});
    }
    return outcomes;
}

std::string Field(double value) {
    // A missing index prints as an empty field.
    return std::isnan(value) ? std::string() : stats::NumberText(value);
}

}  // namespace

std::vector<DesignRow> StudyDesign(const SweepRequest& request, const Study& study) {
    const std::size_t d = VariedParameters(request).size();
    if (d == 0) {
        return {};
    }
    // Points that round to one combination run once here; ComputeIndices keeps every point so
    // outputs stay aligned with the estimator's layout.
    return Distinct(DesignFromPoints(request, StudyPoints(study, d))).rows;
}

StudyIndices ComputeIndices(const SweepRequest& request, const Study& study,
                            const stats::ReplicateStatistics& statistics) {
    const std::vector<Parameter> varied = VariedParameters(request);
    const std::size_t d = varied.size();
    // Not made distinct: one row per unit point, in order, as the estimators need.
    const auto rows = DesignFromPoints(request, StudyPoints(study, d));
    // Each point's combination, as the statistics key it.
    std::vector<const stats::CombinationStatistics*> found;
    for (const DesignRow& row : rows) {
        BatchSettings settings;
        // Settings rebuilt from the row key the statistics lookup; a combination the sweep did not
        // run gives nullptr.
        for (std::size_t i = 0; i < kParameterCount; ++i) {
            kRuleParameters[i].set(settings, row.values[i]);
        }
        found.push_back(statistics.Find(StatsParameters(settings)));
    }
    StudyIndices indices;
    indices.sobol = study.method == "sobol";
    indices.columns = indices.sobol ? std::vector<std::string>{"S1", "S1_low", "S1_high",
                                                               "ST", "ST_low", "ST_high"}
                                    : std::vector<std::string>{"mu", "mu_star", "sigma"};
    const double nan = std::nan("");
    for (const Outcome& outcome : Outcomes()) {
        std::vector<double> outputs;
        for (const stats::CombinationStatistics* c : found) {
            std::optional<double> value;
            if (c != nullptr) {
                value = stats::StatsValues(*c)[outcome.column];
                // A count becomes a share: 30 events over 100 runs gives 0.3.
                if (value && outcome.share) {
                    *value /= static_cast<double>(c->runs);
                }
            }
            outputs.push_back(value.value_or(nan));
        }
        // A single point without a value leaves every index of this outcome NaN rather than
        // estimating from a broken layout.
        const bool complete =
            std::none_of(outputs.begin(), outputs.end(), [](double v) { return std::isnan(v); });
        std::vector<std::vector<double>> values(d,
                                                std::vector<double>(indices.columns.size(), nan));
        if (complete && indices.sobol) {
            const auto sobol = EstimateSobolIndices(outputs, study.count, d);
            for (std::size_t i = 0; i < d; ++i) {
                values[i] = {sobol[i].first.value, sobol[i].first.low, sobol[i].first.high,
                             sobol[i].total.value, sobol[i].total.low, sobol[i].total.high};
            }
        } else if (complete) {
            // The trajectories are regenerated for their moved parameters and steps; only the same
            // count, d and seed as StudyPoints give matching rows.
            const auto effects =
                EstimateElementaryEffects(MorrisTrajectories(study.count, d, study.seed), outputs);
            for (std::size_t i = 0; i < d; ++i) {
                values[i] = {effects[i].mu, effects[i].muStar, effects[i].sigma};
            }
        }
        // One row per varied parameter for each outcome, outcome after outcome, in the order of
        // the varied parameters.
        for (std::size_t i = 0; i < d; ++i) {
            indices.rows.push_back(
                {outcome.name, std::string(ParameterOf(varied[i]).column), values[i]});
        }
    }
    return indices;
}

void WriteIndices(std::ostream& out, const StudyIndices& indices) {
    // A header of the outcome, parameter and the method's own columns, then one line per row.
    out << "outcome,parameter";
    for (const std::string& column : indices.columns) {
        out << ',' << column;
    }
    out << '\n';
    for (const StudyIndices::Row& row : indices.rows) {
        out << row.outcome << ',' << row.parameter;
        for (const double value : row.values) {
            out << ',' << Field(value);
        }
        out << '\n';
    }
}

}  // namespace kelvane::explore
