#pragma once

// The spatial measures of one settled field: the patches of each species, the pair
// correlation of fish and sharks and the fish–shark interface. The field is a torus (it wraps
// at its edges as the model's does); a cell is empty, fish or shark as the window draws it
// (FieldLayers::Kind: a fish wins a cell it shares with a shark).

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Grid.h"

namespace kelvane {

// Which measures are computed: each a group of columns of the measures table.
struct MeasureSelection {
    bool patches = false;    // patches of fish and of sharks, their sizes and size histogram
    bool pairs = false;      // pair correlation g(r) fish–fish, shark–shark, fish–shark
    bool interface = false;  // fish–shark neighbour pairs per shark

    bool Any() const { return patches || pairs || interface; }
    bool operator==(const MeasureSelection&) const = default;
};

// The measures' names as --measure and measure= take them: "patches", "pairs", "interface",
// or "all". Returns the selection, or nothing with the reason in `problem`.
std::optional<MeasureSelection> ParseMeasureList(const std::string& list, std::string& problem);
// The selection as a list ParseMeasureList reads back ("patches,pairs,interface").
std::string MeasureListText(const MeasureSelection& selection);

// Patch sizes are counted in logarithmic bins of fixed bounds, so that histograms of any runs
// may be added and averaged: bin b holds the patches of 2^b .. 2^(b+1) - 1 cells. Thirteen
// bins hold every patch of a field of up to 8191 cells (the largest field has 73 x 73).
inline constexpr int kPatchBins = 13;
// g(r) is given for r = 1 .. 36: half the standard field's edge, the largest distance on it.
inline constexpr int kPairRadii = StandardFieldEdge / 2;

// The patches of one species: the groups of its cells connected through their four
// neighbours (left, right, up, down, across the edges as the field wraps).
struct PatchMeasures {
    std::int32_t patches = 0;
    std::int32_t largest = 0;  // cells of the largest patch; 0 without any
    double meanSize = std::numeric_limits<double>::quiet_NaN();  // NaN without any patch
    std::array<std::int32_t, kPatchBins> bins{};                 // patches per size bin
};

// The measures of one field; those not selected keep their initial values.
struct FieldMeasures {
    std::int32_t fish = 0;
    std::int32_t sharks = 0;
    PatchMeasures fishPatches;
    PatchMeasures sharkPatches;
    // g(r) at r = 1 .. kPairRadii (index r - 1) in the Chebyshev metric on the torus: the
    // pairs at distance max(|dx|, |dy|) = r (each offset taken the short way round the
    // field) divided by the number a field with the same counts placed uniformly at random
    // has on average. NaN where no pair can be (fewer than two animals, a radius beyond half
    // the edge).
    std::array<double, kPairRadii> fishFish{};
    std::array<double, kPairRadii> sharkShark{};
    std::array<double, kPairRadii> fishShark{};
    // Fish–shark pairs among the neighbour pairs of cells (each cell with its right and its
    // lower neighbour) per shark; NaN without sharks.
    double contactsPerShark = std::numeric_limits<double>::quiet_NaN();
};

// A field of `edge` x `edge` cells (1 .. MaxFieldSize), `kind` row by row (index y * edge + x)
// with the values of FieldLayers::Kind (0 empty, 1 fish, 2 shark). Throws
// std::invalid_argument for an edge out of range, a `kind` of another size or an unknown
// kind.
struct KindField {
    int edge = 0;
    std::span<const std::uint8_t> kind;
};

FieldMeasures MeasureField(const KindField& field, const MeasureSelection& selection);

// The patch of every cell of the species `kind`: 0 for the other cells, 1, 2, ... for the
// patches in the order of their first cell row by row. `sizes` (when given) receives each
// patch's cells, patch 1 first.
std::vector<std::int32_t> PatchLabels(const KindField& field, std::uint8_t kind,
                                      std::vector<std::int32_t>* sizes = nullptr);

}  // namespace kelvane
