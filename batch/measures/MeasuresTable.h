#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BatchRun.h"
#include "FieldLayers.h"
#include "FieldMeasures.h"

namespace kelvane {

// The text of the measures table: one row per run and measured chronon, the run's columns as
// the long table has them (run, seed, parameters), then chronon, fish, sharks and the
// selected measures' columns:
//   patches    fish_patches, fish_patch_mean, fish_patch_max, shark_patches,
//              shark_patch_mean, shark_patch_max, then fish_bin_1, fish_bin_2, fish_bin_4,
//              ... fish_bin_4096 and the same for sharks (patches of L .. 2L - 1 cells)
//   interface  contacts_per_shark
//   pairs      g_ff_1 .. g_ff_36, g_ss_1 .. g_ss_36, g_fs_1 .. g_fs_36
// A value that does not exist (the mean patch without patches, g(r) without pairs, contacts
// without sharks) is an empty field. Means and g(r) have four decimals.
namespace MeasuresTable {

std::string Header(const MeasureSelection& selection);
// The values of one measured chronon after its chronon, in the order of the header's columns
// (fish, sharks, then the selected measures'); `whole` for counts.
struct MeasureValue {
    double value = 0;
    bool whole = true;
};
std::vector<MeasureValue> Values(const FieldMeasures& measures, const MeasureSelection& selection);
// The row of one measured chronon; `runColumns` as SweepCsv::RunColumns gives them.
void AppendRow(std::string& out, const std::string& runColumns, std::int32_t chronon,
               const FieldMeasures& measures, const MeasureSelection& selection);

// What a measures column holds, for the data package: its description and whether its values
// are whole numbers; an empty description for the columns the long table has too.
struct MeasuresColumn {
    std::string name;
    bool whole = true;
    std::string description = {};
};
std::vector<MeasuresColumn> Columns(const MeasureSelection& selection);

// The fields of one row of the table (without its line end) as numbers in `values`: NaN for an
// empty cell or one that is no number.
void RowValues(std::string_view line, std::vector<double>& values);

// The K a measures table was written with (--measure-every K), from its rows in order: a
// run's second row is chronon 1 + K, or its last when that comes sooner, so K is the largest
// step from chronon 1 to a run's second row (1 when no run has two rows). Readers hold the
// rows to RowOrder(K) on a second pass.
class MeasuredEvery {
public:
    void Row(std::int64_t run, std::int64_t chronon);
    std::int64_t Every() const { return every_; }

private:
    std::int64_t every_ = 1;
    std::int64_t run_ = 0;
    std::int64_t previous_ = 0;  // the chronon of the run's latest row
    bool started_ = false;
};

// The names of the pair-correlation columns of one pair of species ("ff", "ss", "fs") and of
// the size bins of one species ("fish", "shark"), in table order.
std::string PairColumn(const char* pair, int radius);
std::string BinColumn(const char* species, int bin);

}  // namespace MeasuresTable

// The kinds of the settled field's cells, as FieldLayers holds them.
KindField KindFieldOf(const FieldLayers& layers);

// The processor seconds one measuring of `selection` takes on this machine, timed on the
// field a run of these settings starts from (the dry run's estimate).
double SecondsPerMeasuring(const BatchSettings& settings, std::uint32_t seed,
                           const MeasureSelection& selection);

// The measures of one chronon of a run.
struct MeasuredChronon {
    std::int32_t chronon = 0;
    FieldMeasures measures;
};

// The settled worlds of a run that are measured, or recorded by a Python record function:
// chronon 1, every K-th after it and the run's last. Given each settled world of the run in
// order (RunOcean's onSettled), it says whether that one is.
class RecordedCycles {
public:
    RecordedCycles(std::int64_t every, const BatchSettings& settings)
        : every_(every), settings_(settings) {}

    bool Next(const Ocean& ocean);

private:
    std::int64_t every_;
    BatchSettings settings_;
    std::int64_t cycles_ = 0;
};

// Measures one run as it goes: given each settled world of the run in order (RunOcean's
// onSettled), it measures every chronon RecordedCycles names.
class RunMeasurer {
public:
    RunMeasurer(const MeasureSelection& selection, std::int64_t every,
                const BatchSettings& settings);

    // The settled world of the run's next cycle: its measures when the run measures it.
    std::optional<MeasuredChronon> Settled(const Ocean& ocean, const MersenneRandom& random);
    const MeasureSelection& Selection() const { return selection_; }

private:
    MeasureSelection selection_;
    RecordedCycles cycles_;
};

}  // namespace kelvane
