/*
 * Turns FieldMeasures into rows of the measures CSV. Header and Columns lay out the run columns,
 * chronon, counts and the selected groups in a fixed order (patches, interface, pairs), and Values
 * emits the numbers in that same order, so names, descriptions and row fields stay aligned.
 * RunMeasurer decides through RecordedCycles which settled chronons to measure, and
 * SecondsPerMeasuring times MeasureField for estimates.
 */
#include "MeasuresTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ctime>
#include <memory>

#include "SweepCsv.h"
#include "TableFormat.h"

namespace kelvane {

namespace {

// 24 chars hold any int64 with its sign (at most 20), so to_chars has room for every value.
void AppendInteger(std::string& out, std::int64_t value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

// Four decimals; nothing for NaN.
void AppendValue(std::string& out, double value) {
    if (std::isnan(value)) {
        return;
    }
    std::array<char, 48> buffer{};
    // Fixed notation with four decimals: 0.123456 is written as 0.1235.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 4);
    out.append(buffer.data(), result.ptr);
}

// Fish before shark, and ff, ss, fs, the same order as Values emits them.
constexpr std::array<const char*, 2> kSpecies{"fish", "shark"};
constexpr std::array<const char*, 3> kPairs{"ff", "ss", "fs"};

}  // namespace

// from_chars leaves `value` untouched when it fails, so an empty field reads back as NaN.
void MeasuresTable::RowValues(std::string_view line, std::vector<double>& values) {
    values.clear();
    for (const std::string_view field : SplitFields(line, ',')) {
        double value = std::nan("");
        std::from_chars(field.data(), field.data() + field.size(), value);
        values.push_back(value);
    }
}

// A run's row after chronon 1 gives the spacing as chronon - 1 (rows 1, 11 give 10). The maximum
// is kept because a run may end sooner than the spacing, as rows 1, 5 do.
void MeasuresTable::MeasuredEvery::Row(std::int64_t run, std::int64_t chronon) {
    if (started_ && run == run_ && previous_ == 1) {
        every_ = std::max(every_, chronon - 1);
    }
    started_ = true;
    run_ = run;
    previous_ = chronon;
}

std::string MeasuresTable::PairColumn(const char* pair, int radius) {
    std::string name = "g_";
    name.append(pair).append("_").append(std::to_string(radius));
    return name;
}

// 1 << bin is the bin's lower bound: bin 3 is named fish_bin_8, for patches of 8 to 15 cells.
std::string MeasuresTable::BinColumn(const char* species, int bin) {
    std::string name = species;
    name.append("_bin_").append(std::to_string(1 << bin));
    return name;
}

// Each run column ends with a comma, as AppendRow expects of `runColumns`, which it writes
// directly before the chronon.
std::string MeasuresTable::Header(const MeasureSelection& selection) {
    std::string header;
    for (std::size_t column = 0; column < SweepCsv::kRunColumnCount; ++column) {
        header.append(SweepCsv::RunColumnName(column)).append(",");
    }
    header += "chronon,fish,sharks";
    if (selection.patches) {
        for (const char* species : kSpecies) {
            for (const char* column : {"_patches", "_patch_mean", "_patch_max"}) {
                header.append(",").append(species).append(column);
            }
        }
        for (const char* species : kSpecies) {
            for (int bin = 0; bin < kPatchBins; ++bin) {
                header.append(",").append(BinColumn(species, bin));
            }
        }
    }
    if (selection.interface) {
        header += ",contacts_per_shark";
    }
    if (selection.pairs) {
        for (const char* pair : kPairs) {
            for (int r = 1; r <= kPairRadii; ++r) {
                header.append(",").append(PairColumn(pair, r));
            }
        }
    }
    return header + "\n";
}

std::vector<MeasuresTable::MeasuresColumn> MeasuresTable::Columns(
    const MeasureSelection& selection) {
    std::vector<MeasuresColumn> columns;
    std::string header = Header(selection);
    header.pop_back();
    std::size_t start = 0;
    // The <= takes the name after the last comma too: find then returns npos, which is clamped to
    // the size.
    while (start <= header.size()) {
        const std::size_t comma = std::min(header.find(',', start), header.size());
        MeasuresColumn column{header.substr(start, comma - start)};
        start = comma + 1;
        const std::string& name = column.name;
        // Only the patch columns use the species, and each of them starts with fish_ or shark_.
        const std::string species = name.starts_with("fish_") ? "fish" : "shark";
        if (name.ends_with("_patches")) {
            column.description = "patches of " + species +
                                 " (groups joined through the four neighbours, across the edges)";
        } else if (name.ends_with("_patch_mean")) {
            column.whole = false;
            column.description = "mean cells of a patch of " + species + " (empty without any)";
        } else if (name.ends_with("_patch_max")) {
            column.description = "cells of the largest patch of " + species;
        } else if (const std::size_t bin = name.find("_bin_"); bin != std::string::npos) {
            // bin + 5 skips "_bin_": fish_bin_8 gives "8", described as 8 to 2 x 8 - 1 cells.
            const std::string low = name.substr(bin + 5);
            column.description =
                "patches of " + species + " of " + low + " to 2 x " + low + " - 1 cells";
        } else if (name == "contacts_per_shark") {
            column.whole = false;
            column.description = "fish-shark neighbour pairs per shark (empty without sharks)";
        } else if (name.starts_with("g_")) {
            column.whole = false;
            // Characters 2 and 3 are the pair and those from 5 on the radius: g_fs_12 gives "fs"
            // and "12".
            const std::string pair = name.substr(2, 2);
            column.description = std::string("pair correlation ") +
                                 (pair == "ff"   ? "fish-fish"
                                  : pair == "ss" ? "shark-shark"
                                                 : "fish-shark") +
                                 " at Chebyshev distance " + name.substr(5) +
                                 " on the torus, 1 for a random field (empty without pairs)";
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

std::vector<MeasuresTable::MeasureValue> MeasuresTable::Values(const FieldMeasures& measures,
                                                               const MeasureSelection& selection) {
    // Fish and sharks come first to match the header's chronon,fish,sharks; AppendRow writes the
    // chronon itself.
    std::vector<MeasureValue> values = {{static_cast<double>(measures.fish)},
                                        {static_cast<double>(measures.sharks)}};
    if (selection.patches) {
        for (const PatchMeasures* p : {&measures.fishPatches, &measures.sharkPatches}) {
            values.push_back({static_cast<double>(p->patches)});
            values.push_back({p->meanSize, false});
            values.push_back({static_cast<double>(p->largest)});
        }
        for (const PatchMeasures* p : {&measures.fishPatches, &measures.sharkPatches}) {
            for (const std::int32_t count : p->bins) {
                values.push_back({static_cast<double>(count)});
            }
        }
    }
    if (selection.interface) {
        values.push_back({measures.contactsPerShark, false});
    }
    if (selection.pairs) {
        for (const auto* g : {&measures.fishFish, &measures.sharkShark, &measures.fishShark}) {
            for (const double value : *g) {
                values.push_back({value, false});
            }
        }
    }
    return values;
}

void MeasuresTable::AppendRow(std::string& out, const std::string& runColumns, std::int32_t chronon,
                              const FieldMeasures& measures, const MeasureSelection& selection) {
    out += runColumns;
    AppendInteger(out, chronon);
    for (const MeasureValue& v : Values(measures, selection)) {
        out += ',';
        if (v.whole) {
            // Whole values are int32 counts, which a double holds exactly, so the cast gives back
            // the count.
            AppendInteger(out, static_cast<std::int64_t>(v.value));
        } else {
            AppendValue(out, v.value);
        }
    }
    out += '\n';
}

KindField KindFieldOf(const FieldLayers& layers) {
    return {layers.edge, layers.kind};
}

// Processor seconds per MeasureField call, averaged over five calls on one field populated and
// settled once.
double SecondsPerMeasuring(const BatchSettings& settings, std::uint32_t seed,
                           const MeasureSelection& selection) {
    auto random = std::make_unique<MersenneRandom>(seed);
    auto ocean = std::make_unique<Ocean>(*random, settings);
    ocean->Populate();
    ocean->Settle();
    const FieldLayers layers = LayersOf(*ocean, *random);
    constexpr int kTimings = 5;
    const std::clock_t start = std::clock();
    for (int i = 0; i < kTimings; ++i) {
        MeasureField(KindFieldOf(layers), selection);
    }
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / kTimings;
}

RunMeasurer::RunMeasurer(const MeasureSelection& selection, std::int64_t every,
                         const BatchSettings& settings)
    : selection_(selection), cycles_(every, settings) {}

// Counts one cycle per call and keeps a chronon that the spacing selects or that IsLastCycle
// reports, so a run's last field is measured whatever the spacing.
bool RecordedCycles::Next(const Ocean& ocean) {
    ++cycles_;
    return KeptChronon(ocean.Chronon(), every_) || IsLastCycle(settings_, cycles_, ocean);
}

std::optional<MeasuredChronon> RunMeasurer::Settled(const Ocean& ocean,
                                                    const MersenneRandom& random) {
    // Next must see every settled chronon, since it counts cycles; chronons not kept return before
    // the field is copied.
    if (!cycles_.Next(ocean)) {
        return std::nullopt;
    }
    const FieldLayers layers = LayersOf(ocean, random);
    return MeasuredChronon{layers.chronon, MeasureField(KindFieldOf(layers), selection_)};
}

}  // namespace kelvane
