#include "RunStream.h"

namespace kelvane {

RunOutcome OutcomeOf(const RunSummary& summary) {
    RunOutcome outcome;
    outcome.cycles = summary.Cycles();
    outcome.end = summary.End();
    outcome.endChronon = summary.EndChronon();
    if (summary.Fish()) {
        outcome.fishMean = summary.Fish()->mean;
    }
    if (summary.Sharks()) {
        outcome.sharksMean = summary.Sharks()->mean;
    }
    return outcome;
}

ParameterValues ValuesOf(const BatchSettings& s) {
    ParameterValues values{};
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        values[i] = kRuleParameters[i].get(s);
    }
    return values;
}

}  // namespace kelvane
