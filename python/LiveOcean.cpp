#include "LiveOcean.h"

#include "Ocean.h"

namespace kelvane {

namespace {

Parameters ParametersOf(const Rules& rules) {
    Parameters p;
    p.FishPercent = rules.fishPercent;
    p.SharkPercent = rules.sharkPercent;
    p.FishBreedTime = rules.fishBreed;
    p.SharkBreedTime = rules.sharkBreed;
    p.FastingTime = static_cast<std::uint8_t>(rules.fasting);
    p.GameVariant2 = rules.variant2;
    return p;
}

}  // namespace

struct LiveOcean::Parts {
    Parts(std::uint32_t seed, const Rules& r)
        : rules(r), parameters(ParametersOf(r)), random(seed) {
        view.variant2 = r.variant2;
        view.stopAtExtinction = false;
    }
    Rules rules;
    Parameters parameters;
    HeadlessView view;
    MersenneRandom random;
    Ocean ocean{parameters, random, view};
};

LiveOcean::LiveOcean(std::uint32_t seed, const Rules& rules)
    : parts_(std::make_unique<Parts>(seed, rules)) {
    Place();
}

LiveOcean::~LiveOcean() = default;

void LiveOcean::Place() {
    parts_->parameters.Halted = true;
    parts_->ocean.init();
}

void LiveOcean::Place(std::uint32_t seed) {
    parts_->random = MersenneRandom(seed);
    Place();
}

void LiveOcean::Step() {
    parts_->ocean.world().StepRequested = true;
    parts_->ocean.RunCycle();
    parts_->ocean.RunCycle();
}

const Rules& LiveOcean::CurrentRules() const {
    return parts_->rules;
}

void LiveOcean::SetRules(const Rules& rules) {
    const Parameters p = ParametersOf(rules);
    Parameters& q = parts_->parameters;
    q.FishPercent = p.FishPercent;
    q.SharkPercent = p.SharkPercent;
    q.FishBreedTime = p.FishBreedTime;
    q.SharkBreedTime = p.SharkBreedTime;
    q.FastingTime = p.FastingTime;
    parts_->view.variant2 = rules.variant2;
    parts_->rules = rules;
}

std::int32_t LiveOcean::Chronon() const {
    return parts_->ocean.world().Chronon;
}
std::int32_t LiveOcean::FishCount() const {
    return parts_->ocean.world().FishCount;
}
std::int32_t LiveOcean::SharkCount() const {
    return parts_->ocean.world().SharkCount;
}

bool LiveOcean::FishExtinctOrFull() const {
    return FishCount() == 0 || FishCount() == Edge * Edge;
}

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
