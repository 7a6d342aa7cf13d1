/*
 * Formats the sweep's long and summary tables as CSV text with std::to_chars, so the output does
 * not depend on the locale. RunColumns builds a run's first eight columns once, and they prefix
 * each of its cycle rows and its summary row.
 */
#include "SweepCsv.h"

#include <array>
#include <charconv>

namespace kelvane {

namespace {

void AppendNumber(std::string& out, std::int64_t value) {
    // 24 characters hold any int64, whose longest form is 20 characters.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

void AppendFixed(std::string& out, double value) {
    std::array<char, 48> buffer{};
    // Fixed notation with two decimals: 11.333 becomes 11.33.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 2);
    out.append(buffer.data(), result.ptr);
}

void AppendSpread(std::string& out, const std::optional<PopulationSpread>& spread) {
    if (spread) {
        AppendNumber(out, spread->min);
        out += ',';
        AppendNumber(out, spread->max);
        out += ',';
        AppendFixed(out, spread->mean);
    } else {
        // Two commas leave the three columns empty when nothing was tallied.
        out += ",,";
    }
}

}  // namespace

const char* SweepCsv::LongHeader() {
    return "run,seed,fish_percent,shark_percent,fish_breed,shark_breed,fasting,variant2,"
           "chronon,fish,sharks\n";
}

std::string SweepCsv::RunColumns(const PlannedRun& run) {
    std::string out;
    const BatchSettings& s = run.settings;
    // Run 7 with seed 123 starts "7,123,", followed by the six parameter values, each with its
    // trailing comma. Variant 2 is written as 1 or 0. The seed is widened to int64 so it prints
    // unsigned.
    for (const std::int64_t value :
         {run.number, static_cast<std::int64_t>(run.seed), static_cast<std::int64_t>(s.fishPercent),
          static_cast<std::int64_t>(s.sharkPercent), static_cast<std::int64_t>(s.fishBreed),
          static_cast<std::int64_t>(s.sharkBreed), static_cast<std::int64_t>(s.fasting),
          static_cast<std::int64_t>(s.variant2 ? 1 : 0)}) {
        AppendNumber(out, value);
        out += ',';
    }
    return out;
}

void SweepCsv::AppendCycle(std::string& out, const std::string& runColumns,
                           const CycleCounts& counts) {
    out += runColumns;
    // Chronon, fish and sharks complete the 11 columns of LongHeader.
    AppendNumber(out, counts.chronon);
    out += ',';
    AppendNumber(out, counts.fish);
    out += ',';
    AppendNumber(out, counts.sharks);
    out += '\n';
}

const char* SweepCsv::SummaryHeader() {
    return "run,seed,fish_percent,shark_percent,fish_breed,shark_breed,fasting,variant2,"
           "cycles,end,end_chronon,fish_min,fish_max,fish_mean,sharks_min,sharks_max,"
           "sharks_mean\n";
}

// Eight run columns, then cycles, end and end chronon, then three columns each for fish and
// sharks: the 17 columns of SummaryHeader. End texts contain no comma, so they need no quoting.
std::string SweepCsv::SummaryRow(const PlannedRun& run, const RunSummary& summary) {
    std::string out = RunColumns(run);
    AppendNumber(out, summary.Cycles());
    out += ',';
    out += RunEndText(summary.End());
    out += ',';
    AppendNumber(out, summary.EndChronon());
    out += ',';
    AppendSpread(out, summary.Fish());
    out += ',';
    AppendSpread(out, summary.Sharks());
    out += '\n';
    return out;
}

}  // namespace kelvane
