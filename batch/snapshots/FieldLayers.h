#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "FieldPainter.h"
#include "Ocean.h"
#include "Random.h"
#include "Rules.h"

namespace kelvane {

// One settled world as plain arrays, the form a snapshot stores and a host reads: the live
// field row by row (index y * edge + x, x and y from 0, as an image), with the generator's
// place, so that a world restored from it continues the run exactly as it would have gone
// on. The layers are the model's own: a shark that shares a cell with a fish keeps its age
// and counter (the fish wins the cell only in `kind` and in the counts).
struct FieldLayers {
    // What a cell shows, as the window draws it: the field painter's CellKind numbers.
    enum Kind : std::uint8_t {
        Empty = static_cast<std::uint8_t>(CellKind::Empty),
        Fish = static_cast<std::uint8_t>(CellKind::Fish),
        Shark = static_cast<std::uint8_t>(CellKind::Shark)
    };

    int edge = StandardFieldEdge;
    std::int32_t chronon = 1;
    std::vector<std::uint8_t> kind;      // Kind
    std::vector<std::uint8_t> fishAge;   // 0: no fish
    std::vector<std::uint8_t> sharkAge;  // 0: no shark
    std::vector<std::int32_t> fasting;   // the sharks' fasting counters (0 where none ever was)
    MersenneRandom::State generator;

    // Cells in a layer: edge * edge.
    std::size_t Cells() const {
        return static_cast<std::size_t>(edge) * static_cast<std::size_t>(edge);
    }
    std::int64_t Count(Kind k) const;

    // What a cell with these ages shows (ShownKind).
    static Kind KindOf(std::uint8_t fishAge, std::uint8_t sharkAge) {
        return static_cast<Kind>(ShownKind(fishAge, sharkAge));
    }
};

// The layers of a settled ocean (after Settle) with the generator it draws from.
FieldLayers LayersOf(const Ocean& ocean, const MersenneRandom& random);

// An ocean with its own generator, kept together (the ocean draws from it).
struct RestoredOcean {
    RestoredOcean(const MersenneRandom& generator, const Rules& rules)
        : random(generator), ocean(random, rules) {}
    MersenneRandom random;
    Ocean ocean;
};

// The ocean the layers were taken from, settled, with its generator where it was: stepping
// it gives the same chronons as the run from which the layers came. Throws
// std::invalid_argument for layers of the wrong size or a generator state out of range.
std::unique_ptr<RestoredOcean> RestoreOcean(const FieldLayers& layers, const Rules& rules);

}  // namespace kelvane
