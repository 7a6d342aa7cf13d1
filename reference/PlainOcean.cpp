#include "PlainOcean.h"

#include <algorithm>

#include "PlainGrid.h"

namespace kelvane {

namespace {

constexpr unsigned FlagOf(Direction d) {
    return 1u << (static_cast<unsigned>(d) - 1);
}

}  // namespace

// The first half of a cycle without the drawing: copy, count, wrap, commit.
void PlainOcean::Settle() {
    const int n = FieldEdge();
    CopyCurrentToNext();
    CountAnimals(n);
    WrapAges(n);
    Commit();
}

void PlainOcean::Advance() {
    ComputeChronon();
    world_.Chronon = WrappingAdd(world_.Chronon, 1);
    Starve(FieldEdge());
    Commit();
}

// The rule judges the counts of the shown state, taken before the step.
bool PlainOcean::ExtinctionRuleFired() const {
    const int n = FieldEdge();
    return rules_.stopAtExtinction && (world_.FishCount == 0 || world_.FishCount == n * n);
}

void PlainOcean::CopyCurrentToNext() {
    world_.FishNext = world_.FishNow;
    world_.SharkNext = world_.SharkNow;
    world_.FastingNext = world_.FastingNow;
}

void PlainOcean::Commit() {
    world_.FishNow = world_.FishNext;
    world_.SharkNow = world_.SharkNext;
    world_.FastingNow = world_.FastingNext;
}

void PlainOcean::CountAnimals(int n) {
    world_.FishCount = 0;
    world_.SharkCount = 0;
    for (int x = 1; x <= n; ++x) {
        for (int y = 1; y <= n; ++y) {
            const int i = CellIndex(x, y);
            if (world_.FishNext[i] != 0) {
                ++world_.FishCount;
            } else if (world_.SharkNext[i] != 0) {
                ++world_.SharkCount;
            }
        }
    }
}

// An age that has reached the breeding age starts again at 1; in a cell with a fish and
// a shark only the fish's age is wrapped.
void PlainOcean::WrapAges(int n) {
    const std::int32_t fishBreed = BreedTime(rules_.fishBreed);
    const std::int32_t sharkBreed = BreedTime(rules_.sharkBreed);
    for (int x = 1; x <= n; ++x) {
        for (int y = 1; y <= n; ++y) {
            const int i = CellIndex(x, y);
            if (world_.FishNext[i] != 0) {
                if (world_.FishNext[i] == fishBreed) {
                    world_.FishNext[i] = 1;
                }
            } else if (world_.SharkNext[i] != 0) {
                if (world_.SharkNext[i] == sharkBreed) {
                    world_.SharkNext[i] = 1;
                }
            }
        }
    }
}

// Every live cell is tested, shark or not; a negative counter never starves.
void PlainOcean::Starve(int n) {
    const std::int32_t limit = FastingLimit(rules_.fasting);
    for (int x = 1; x <= n; ++x) {
        for (int y = 1; y <= n; ++y) {
            const int i = CellIndex(x, y);
            if (world_.FastingNext[i] >= limit) {
                world_.FastingNext[i] = 0;
                world_.SharkNext[i] = 0;
            }
        }
    }
}

void PlainOcean::ComputeChronon() {
    MirrorBorders(FieldEdge(), world_.FishNow, world_.SharkNow, world_.FastingNow);
    FishPhase();
    SharkPhase();
}

// Fish visit the field column by column from the left, each column from the top; the
// first fish to reach a free cell takes it. A fish sees a cell as free when no fish is
// there now, none has entered it in this chronon and no shark is there now.
void PlainOcean::FishPhase() {
    World& w = world_;
    const int n = FieldEdge();
    const std::int32_t breed = BreedTime(rules_.fishBreed);
    w.FishNext.fill(0);
    for (int x = 1; x <= n; ++x) {
        for (int y = 1; y <= n; ++y) {
            const int i = CellIndex(x, y);
            const std::uint8_t a = w.FishNow[i];
            if (a == 0) {
                continue;
            }
            unsigned flags = 0;
            std::uint32_t k = 0;
            for (Direction d : NeighbourOrder) {
                const int j = i + NeighbourOffset(d);
                if (w.FishNow[j] == 0 && w.FishNext[j] == 0 && w.SharkNow[j] == 0) {
                    flags |= FlagOf(d);
                    ++k;
                }
            }
            if (k == 0) {
                // Staying: the age runs on modulo the breeding age, and there is no newborn.
                w.FishNext[i] = AgeByte(a % breed + 1);
                continue;
            }
            const Cell t = TargetCell(x, y, PickDirection(flags, k, random_), n);
            w.FishNext[CellIndex(t.x, t.y)] = AgeByte(a + 1);
            // The next fish to look across an edge must see the cell just taken.
            MirrorBorders(n, w.FishNext);
            if (a == breed - 1) {
                w.FishNext[i] = AgeByte(random_.Random(static_cast<std::uint32_t>(breed)) + 1);
            }
        }
    }
}

// Sharks visit the field in the same order. A shark with a fish of the next layer beside
// it eats (one chosen at random); otherwise it moves to a cell where no shark is now and
// none has arrived, or stays. It breeds only when it has moved.
void PlainOcean::SharkPhase() {
    World& w = world_;
    const int n = FieldEdge();
    const std::int32_t breed = BreedTime(rules_.sharkBreed);
    const bool variant2 = rules_.variant2;
    w.SharkNext.fill(0);
    for (int x = 1; x <= n; ++x) {
        for (int y = 1; y <= n; ++y) {
            const int i = CellIndex(x, y);
            const std::uint8_t a = w.SharkNow[i];
            if (a == 0) {
                continue;
            }
            const std::int32_t f = w.FastingNow[i];
            unsigned flags = 0;
            std::uint32_t k = 0;
            for (Direction d : NeighbourOrder) {
                if (w.FishNext[i + NeighbourOffset(d)] != 0) {
                    flags |= FlagOf(d);
                    ++k;
                }
            }
            if (k != 0) {
                const Cell t = TargetCell(x, y, PickDirection(flags, k, random_), n);
                const int ti = CellIndex(t.x, t.y);
                w.SharkNext[ti] = AgeByte(a + 1);
                w.FishNext[ti] = 0;
                w.FastingNext[ti] = variant2 ? FastingAdd(f, -4) : 1;
                MirrorBorders(n, w.SharkNext, w.FishNext, w.FastingNext);
            } else {
                for (Direction d : NeighbourOrder) {
                    const int j = i + NeighbourOffset(d);
                    if (w.SharkNow[j] == 0 && w.SharkNext[j] == 0) {
                        flags |= FlagOf(d);
                        ++k;
                    }
                }
                if (k == 0) {
                    w.SharkNext[i] = AgeByte(a + 1);
                    w.FastingNext[i] = FastingAdd(f, 1);
                    continue;
                }
                const Cell t = TargetCell(x, y, PickDirection(flags, k, random_), n);
                const int ti = CellIndex(t.x, t.y);
                w.SharkNext[ti] = AgeByte(a + 1);
                w.FastingNext[ti] = FastingAdd(f, 1);
                MirrorBorders(n, w.SharkNext, w.FastingNext);
            }
            if (a == breed - 1) {
                w.SharkNext[i] = AgeByte(random_.Random(static_cast<std::uint32_t>(breed - 1)) + 1);
                w.FastingNext[i] = 1;
            }
        }
    }
}

void PlainOcean::Clear() {
    world_.Chronon = 1;
    world_.FishNow.fill(0);
    world_.FishNext.fill(0);
    world_.SharkNow.fill(0);
    world_.SharkNext.fill(0);
    world_.FastingNow.fill(0);
    world_.FastingNext.fill(0);
}

// Draws x, y and, for a free cell only, the age; all fish before the first shark. When
// the percentages ask for more animals than there are cells, the placement ends once no
// cell is left for the species, drawing nothing more.
void PlainOcean::Populate() {
    Clear();
    World& w = world_;
    const int n = FieldEdge();
    const auto side = static_cast<std::uint32_t>(n);
    const std::int64_t cells = static_cast<std::int64_t>(n) * n;

    const std::int64_t fishWanted =
        std::clamp<std::int64_t>(PopulationCount(n, rules_.fishPercent), 0, cells);
    const auto fishBreed = static_cast<std::uint32_t>(BreedTime(rules_.fishBreed));
    for (std::int64_t placed = 0; placed < fishWanted;) {
        const int x = static_cast<int>(random_.Random(side)) + 1;
        const int y = static_cast<int>(random_.Random(side)) + 1;
        const int i = CellIndex(x, y);
        if (w.FishNow[i] != 0) {
            continue;
        }
        w.FishNow[i] = AgeByte(random_.Random(fishBreed) + 1);
        w.FishCount = WrappingAdd(w.FishCount, 1);
        ++placed;
    }

    const std::int64_t sharkWanted =
        std::clamp<std::int64_t>(PopulationCount(n, rules_.sharkPercent), 0, cells - fishWanted);
    const auto sharkBreed = static_cast<std::uint32_t>(BreedTime(rules_.sharkBreed));
    for (std::int64_t placed = 0; placed < sharkWanted;) {
        const int x = static_cast<int>(random_.Random(side)) + 1;
        const int y = static_cast<int>(random_.Random(side)) + 1;
        const int i = CellIndex(x, y);
        if (w.FishNow[i] != 0 || w.SharkNow[i] != 0) {
            continue;
        }
        w.SharkNow[i] = AgeByte(random_.Random(sharkBreed) + 1);
        w.FastingNow[i] = 1;
        w.SharkCount = WrappingAdd(w.SharkCount, 1);
        ++placed;
    }
}

}  // namespace kelvane
