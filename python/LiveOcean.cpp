#include "LiveOcean.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "FieldPainter.h"
#include "Ocean.h"

namespace kelvane {

static_assert(LiveOcean::Edge == StandardFieldEdge);

struct LiveOcean::Parts {
    Parts(std::uint32_t firstSeed, const Rules& rules)
        : random(firstSeed), ocean(random, rules), seed(firstSeed) {}
    Parts(const MersenneRandom& generator, const Rules& rules, std::uint32_t firstSeed)
        : random(generator), ocean(random, rules), seed(firstSeed) {}
    MersenneRandom random;
    Ocean ocean;         // draws from `random`
    std::uint32_t seed;  // the seed `random` was last started from
    // The rules the shown chronon was settled with when a step led to it: the window has
    // advanced past that chronon with them before any change, so the next step advances
    // with them. Empty after placing or restoring: the window has not advanced yet, and its
    // next cycle settles the shown chronon again with the rules as they are then.
    std::optional<Rules> settledWith;
};

namespace {

// The index in the world of the live cell at row-by-row position `at`.
std::size_t WorldIndex(std::size_t at) {
    const auto x = static_cast<int>(at % LiveOcean::Edge) + 1;
    const auto y = static_cast<int>(at / LiveOcean::Edge) + 1;
    return static_cast<std::size_t>(CellIndex(x, y));
}

// Where a row-by-row position is, as a numpy user indexes the layer.
std::string CellName(const char* layer, std::size_t at) {
    return std::string(layer) + "[" + std::to_string(at / LiveOcean::Edge) + ", " +
           std::to_string(at % LiveOcean::Edge) + "]";
}

std::optional<std::string> SizeFault(const OceanLayers& layers) {
    for (const auto& [name, size] : {std::pair{"fish_ages", layers.fishAges.size()},
                                     std::pair{"shark_ages", layers.sharkAges.size()},
                                     std::pair{"fasting_counters", layers.fasting.size()}}) {
        if (size != LiveOcean::Cells) {
            return std::string(name) + " has " + std::to_string(size) + " cells, not " +
                   std::to_string(LiveOcean::Cells);
        }
    }
    return std::nullopt;
}

}  // namespace

LiveOcean::LiveOcean(std::uint32_t seed, const Rules& rules)
    : parts_(std::make_unique<Parts>(seed, rules)) {
    Place();
}

LiveOcean::LiveOcean(const OceanLayers& layers, const Rules& rules, std::uint32_t seed,
                     const MersenneRandom::State& generator) {
    if (const std::optional<std::string> fault = SizeFault(layers)) {
        throw std::invalid_argument(*fault);
    }
    parts_ = std::make_unique<Parts>(MersenneRandom::FromState(generator), rules, seed);
    Ocean& ocean = parts_->ocean;
    ocean.Clear();
    World& w = ocean.world();
    for (std::size_t at = 0; at < Cells; ++at) {
        const std::size_t i = WorldIndex(at);
        w.FishNow[i] = layers.fishAges[at];
        w.SharkNow[i] = layers.sharkAges[at];
        w.FastingNow[i] = layers.fasting[at];
    }
    w.Chronon = layers.chronon;
    ocean.Settle();  // counts, and the next layers; the borders are mirrored by each step
}

// The world is a value; the copy's ocean draws from the copy's generator.
LiveOcean::LiveOcean(const LiveOcean& other)
    : parts_(
          std::make_unique<Parts>(other.parts_->random, other.CurrentRules(), other.parts_->seed)) {
    parts_->ocean.world() = other.parts_->ocean.world();
    parts_->settledWith = other.parts_->settledWith;
}

LiveOcean::~LiveOcean() = default;

std::optional<std::string> LiveOcean::LayersFault(const OceanLayers& layers, const Rules& rules) {
    if (std::optional<std::string> fault = SizeFault(layers)) {
        return fault;
    }
    for (std::size_t at = 0; at < Cells; ++at) {
        const int fish = layers.fishAges[at];
        const int shark = layers.sharkAges[at];
        const std::int32_t fasting = layers.fasting[at];
        if (fish != 0 && shark != 0) {
            return CellName("fish_ages", at) + " and " + CellName("shark_ages", at) +
                   " both hold an animal: a cell holds one";
        }
        if (fish > rules.fishBreed) {
            return CellName("fish_ages", at) + " is " + std::to_string(fish) +
                   ": a fish's age is from 1 to fish_breed (" + std::to_string(rules.fishBreed) +
                   ")";
        }
        if (shark > rules.sharkBreed) {
            return CellName("shark_ages", at) + " is " + std::to_string(shark) +
                   ": a shark's age is from 1 to shark_breed (" + std::to_string(rules.sharkBreed) +
                   ")";
        }
        if (shark == 0 && fasting != 0) {
            return CellName("fasting_counters", at) + " is " + std::to_string(fasting) +
                   " where there is no shark: counters are 0 there";
        }
        if (shark != 0 && fasting >= rules.fasting) {
            return CellName("fasting_counters", at) + " is " + std::to_string(fasting) +
                   ": a shark whose counter reaches fasting (" + std::to_string(rules.fasting) +
                   ") has starved";
        }
    }
    return std::nullopt;
}

void LiveOcean::ShowRun(const Ocean& ocean, const MersenneRandom& random, std::uint32_t seed) {
    parts_->random = random;
    parts_->seed = seed;
    SetRules(ocean.rules());
    parts_->ocean.world() = ocean.world();
    parts_->ocean.Settle();  // settled already: this only makes the next layers agree
}

void LiveOcean::Place() {
    parts_->ocean.Populate();
    parts_->ocean.Settle();
    parts_->settledWith.reset();
}

void LiveOcean::Place(std::uint32_t seed) {
    parts_->random = MersenneRandom(seed);
    parts_->seed = seed;
    Place();
}

// The window's cycle, seen from the chronon it shows: the advance past it was made with
// the rules it was settled with, and a change acts from the next chronon's Settle on.
void LiveOcean::Step() {
    Ocean& ocean = parts_->ocean;
    Rules& rules = ocean.rules();
    const Rules current = rules;
    if (parts_->settledWith) {
        rules = *parts_->settledWith;
        rules.stopAtExtinction = current.stopAtExtinction;
    } else {
        ocean.Settle();
    }
    ocean.Advance();
    rules = current;
    ocean.Settle();
    parts_->settledWith = current;
}

const Rules& LiveOcean::CurrentRules() const {
    return parts_->ocean.rules();
}

void LiveOcean::SetRules(const Rules& rules) {
    Rules& current = parts_->ocean.rules();
    const bool stop = current.stopAtExtinction;  // `extinct` asks the rule, which needs it
    current = rules;
    current.stopAtExtinction = stop;
}

std::optional<Rules> LiveOcean::SettledWith() const {
    return parts_->settledWith;
}

void LiveOcean::SetSettledWith(const std::optional<Rules>& rules) {
    parts_->settledWith = rules;
}

std::uint32_t LiveOcean::Seed() const {
    return parts_->seed;
}

MersenneRandom::State LiveOcean::GeneratorState() const {
    return parts_->random.SavedState();
}

OceanLayers LiveOcean::Layers() const {
    const World& w = std::as_const(parts_->ocean).world();
    OceanLayers layers{w.Chronon, std::vector<std::uint8_t>(Cells),
                       std::vector<std::uint8_t>(Cells), std::vector<std::int32_t>(Cells)};
    for (std::size_t at = 0; at < Cells; ++at) {
        const std::size_t i = WorldIndex(at);
        layers.fishAges[at] = w.FishNow[i];
        layers.sharkAges[at] = w.SharkNow[i];
        layers.fasting[at] = w.FastingNow[i];
    }
    return layers;
}

std::int32_t LiveOcean::Chronon() const {
    return parts_->ocean.Chronon();
}
std::int32_t LiveOcean::FishCount() const {
    return parts_->ocean.FishCount();
}
std::int32_t LiveOcean::SharkCount() const {
    return parts_->ocean.SharkCount();
}
bool LiveOcean::FishExtinctOrFull() const {
    return parts_->ocean.ExtinctionRuleFired();
}

// The settled world's current layers are what a host shows; they are stored column by
// column with a border, so each value is picked out row by row.
void LiveOcean::CopyFishAges(std::uint8_t* into) const {
    const World& w = std::as_const(parts_->ocean).world();
    for (std::size_t at = 0; at < Cells; ++at) {
        *into++ = w.FishNow[WorldIndex(at)];
    }
}

void LiveOcean::CopySharkAges(std::uint8_t* into) const {
    const World& w = std::as_const(parts_->ocean).world();
    for (std::size_t at = 0; at < Cells; ++at) {
        const std::size_t i = WorldIndex(at);
        *into++ = w.FishNow[i] == 0 ? w.SharkNow[i] : std::uint8_t{0};
    }
}

void LiveOcean::CopyFasting(std::int32_t* into) const {
    const World& w = std::as_const(parts_->ocean).world();
    for (std::size_t at = 0; at < Cells; ++at) {
        const std::size_t i = WorldIndex(at);
        *into++ = (w.FishNow[i] == 0 && w.SharkNow[i] != 0) ? w.FastingNow[i] : 0;
    }
}

void LiveOcean::CopyKinds(std::uint8_t* into) const {
    const World& w = std::as_const(parts_->ocean).world();
    for (int y = 1; y <= Edge; ++y) {
        for (int x = 1; x <= Edge; ++x) {
            *into++ = static_cast<std::uint8_t>(ShownKind(w, x, y));
        }
    }
}

}  // namespace kelvane
