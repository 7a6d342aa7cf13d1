#include "LiveOcean.h"

#include "Ocean.h"

namespace kelvane {

static_assert(LiveOcean::Edge == StandardFieldEdge);

struct LiveOcean::Parts {
    Parts(std::uint32_t seed, const Rules& rules) : random(seed), ocean(random, rules) {}
    MersenneRandom random;
    Ocean ocean;  // draws from `random`
};

LiveOcean::LiveOcean(std::uint32_t seed, const Rules& rules)
    : parts_(std::make_unique<Parts>(seed, rules)) {
    Place();
}

LiveOcean::~LiveOcean() = default;

void LiveOcean::Place() {
    parts_->ocean.Populate();
    parts_->ocean.Settle();
}

void LiveOcean::Place(std::uint32_t seed) {
    parts_->random = MersenneRandom(seed);
    Place();
}

void LiveOcean::Step() {
    parts_->ocean.Advance();
    parts_->ocean.Settle();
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
    const World& w = parts_->ocean.world();
    for (int y = 1; y <= Edge; ++y) {
        for (int x = 1; x <= Edge; ++x) {
            *into++ = w.FishNow[static_cast<std::size_t>(CellIndex(x, y))];
        }
    }
}

void LiveOcean::CopySharkAges(std::uint8_t* into) const {
    const World& w = parts_->ocean.world();
    for (int y = 1; y <= Edge; ++y) {
        for (int x = 1; x <= Edge; ++x) {
            const auto i = static_cast<std::size_t>(CellIndex(x, y));
            *into++ = w.FishNow[i] == 0 ? w.SharkNow[i] : std::uint8_t{0};
        }
    }
}

void LiveOcean::CopyFasting(std::int32_t* into) const {
    const World& w = parts_->ocean.world();
    for (int y = 1; y <= Edge; ++y) {
        for (int x = 1; x <= Edge; ++x) {
            const auto i = static_cast<std::size_t>(CellIndex(x, y));
            *into++ = (w.FishNow[i] == 0 && w.SharkNow[i] != 0) ? w.FastingNow[i] : 0;
        }
    }
}

}  // namespace kelvane
