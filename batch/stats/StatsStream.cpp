/*
 * Feeds a sweep's runs into the replicate statistics and its measures rows into SettledMeasures,
 * then writes both as one stats table. BeginRun resets the per-run summary and opens the run under
 * its parameters; Cycle adds counts to both the summary and the statistics; EndRun closes the run
 * with an ending built from that summary. Measures rows reach SettledMeasures only after
 * BeginMeasures has created it.
 */
#include "StatsStream.h"

#include "StatsTable.h"

namespace kelvane {

stats::RunEnding StatsEnding(const RunOutcome& outcome) {
    stats::RunEnding ending;
    // Each RunEnd maps to the event of the same meaning; the remaining ending fields are copied as
    // they stand.
    switch (outcome.end) {
        case RunEnd::FishExtinct:
            ending.event = stats::RunEvent::FishExtinct;
            break;
        case RunEnd::SharksExtinct:
            ending.event = stats::RunEvent::SharksExtinct;
            break;
        case RunEnd::FieldFullOfFish:
            ending.event = stats::RunEvent::FieldFull;
            break;
        case RunEnd::RanOut:
            ending.event = stats::RunEvent::RanOut;
            break;
    }
    ending.eventChronon = outcome.endChronon;
    // Chronons start at 1, so the cycle count is the last chronon, narrowed to 32 bits.
    ending.lastChronon = static_cast<std::int32_t>(outcome.cycles);
    ending.fishMean = outcome.fishMean;
    ending.sharksMean = outcome.sharksMean;
    return ending;
}

std::vector<std::int32_t> StatsParameters(const BatchSettings& settings) {
    const ParameterValues values = ValuesOf(settings);
    return {values.begin(), values.end()};
}

const std::vector<std::string>& StatsParameterColumns() {
    // Built once on first use, in the order of kRuleParameters.
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> names;
        for (const RuleParameter& parameter : kRuleParameters) {
            names.emplace_back(parameter.column);
        }
        return names;
    }();
    return columns;
}

void StatsStream::BeginRun(const PlotRun& run) {
    // Once any run lacks its parameters, this stays false for the rest of the stream.
    described_ = described_ && run.described;
    // Reset so that each summary holds only its own run's cycles.
    summary_ = RunSummary{};
    statistics_.BeginRun(StatsParameters(run.settings));
}

void StatsStream::Cycle(const CycleCounts& counts) {
    summary_.Add(counts);
    statistics_.Cycle(counts.fish, counts.sharks);
}

// The caller's outcome is ignored; the ending is rebuilt from the summary.
void StatsStream::EndRun(const std::optional<RunOutcome>&) {
    // The summary row's means are rounded for reading; the statistics take them exact from
    // the cycles, so that a file made again from stored files equals the one made live.
    statistics_.EndRun(StatsEnding(OutcomeOf(summary_)));
}

void StatsStream::BeginMeasures(const std::vector<std::string>& header) {
    // A later call replaces the gathered measures, dropping every row read before it.
    measures_.emplace(stats::MeasuresForStats(header));
}

void StatsStream::MeasuresRow(const std::vector<double>& values) {
    // Rows arriving before BeginMeasures are dropped.
    if (measures_) {
        measures_->Row(values);
    }
}

void StatsStream::EndMeasures() {
    if (measures_) {
        // Closes the last run; SettledMeasures ignores the call when no run is open.
        measures_->EndRun();
    }
}

void StatsStream::Write(std::ostream& out) const {
    stats::WriteStatsTable(out, StatsParameterColumns(), statistics_, Measures());
}

}  // namespace kelvane
