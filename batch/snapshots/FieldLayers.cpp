/*
 * Converts between a live Ocean and FieldLayers. LayersOf copies the world's current ages and
 * fasting counters into row-major arrays, with the kind each cell shows and the generator's saved
 * state. RestoreOcean checks the sizes, rebuilds the generator from that state, writes the cells
 * back and settles the ocean. Both walk the same nested loops, with x and y from 1 to edge through
 * CellIndex, so the layer order matches in both directions.
 */
#include "FieldLayers.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kelvane {

std::int64_t FieldLayers::Count(Kind k) const {
    // Counts the kind layer only, so a cell holding both a fish and a shark counts once, as
    // whatever KindOf made of it.
    return std::count(kind.begin(), kind.end(), k);
}

FieldLayers LayersOf(const Ocean& ocean, const MersenneRandom& random) {
    FieldLayers layers;
    layers.edge = ocean.FieldEdge();
    layers.chronon = ocean.Chronon();
    const std::size_t cells = layers.Cells();
    layers.kind.resize(cells);
    layers.fishAge.resize(cells);
    layers.sharkAge.resize(cells);
    layers.fasting.resize(cells);
    const World& world = ocean.world();
    std::size_t at = 0;
    // at advances once per x, so cell (x, y) lands at (y - 1) * edge + (x - 1). With edge 3, cell
    // (1, 2) goes to index 3.
    for (int y = 1; y <= layers.edge; ++y) {
        for (int x = 1; x <= layers.edge; ++x, ++at) {
            const auto i = static_cast<std::size_t>(CellIndex(x, y));
            layers.fishAge[at] = world.FishNow[i];
            layers.sharkAge[at] = world.SharkNow[i];
            layers.fasting[at] = world.FastingNow[i];
            layers.kind[at] = FieldLayers::KindOf(world.FishNow[i], world.SharkNow[i]);
        }
    }
    layers.generator = random.SavedState();
    return layers;
}

std::unique_ptr<RestoredOcean> RestoreOcean(const FieldLayers& layers, const Rules& rules) {
    // The range is checked before Cells(), so a negative edge never becomes a huge unsigned cell
    // count.
    if (layers.edge < 1 || layers.edge > MaxFieldSize) {
        throw std::invalid_argument("a field edge of " + std::to_string(layers.edge) +
                                    " cells (1.." + std::to_string(MaxFieldSize) + ")");
    }
    const std::size_t cells = layers.Cells();
    // kind is not checked here because this function never reads it.
    if (layers.fishAge.size() != cells || layers.sharkAge.size() != cells ||
        layers.fasting.size() != cells) {
        throw std::invalid_argument("layers of " + std::to_string(layers.fishAge.size()) +
                                    " cells for a field of " + std::to_string(cells));
    }
    auto restored =
        std::make_unique<RestoredOcean>(MersenneRandom::FromState(layers.generator), rules);
    Ocean& ocean = restored->ocean;
    ocean.SetFieldEdge(layers.edge);
    ocean.Clear();
    World& world = ocean.world();
    std::size_t at = 0;
    for (int y = 1; y <= layers.edge; ++y) {
        for (int x = 1; x <= layers.edge; ++x, ++at) {
            const auto i = static_cast<std::size_t>(CellIndex(x, y));
            world.FishNow[i] = layers.fishAge[at];
            world.SharkNow[i] = layers.sharkAge[at];
            world.FastingNow[i] = layers.fasting[at];
        }
    }
    world.Chronon = layers.chronon;
    ocean.Settle();  // a settled world settles to itself; this counts and fills the next layers
    return restored;
}

}  // namespace kelvane
