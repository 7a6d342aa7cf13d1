#include "Ocean.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

// How the rules are made fast without changing what they produce:
// - A border refresh after a move copies only the edge cells written since the previous
//   refresh of that layer (the cell just entered, and the stays and newborns before it).
//   Every other border cell already holds what a whole-perimeter copy would write. The
//   first refresh of a phase whose layer may hold an older border copies the whole
//   perimeter once.
// - The animals of a column are listed from bit masks of eight cells at a time; an
//   animal's four neighbour tests become one set of flags, and whether a word of the
//   generator is used is selected rather than branched on.
// - With the usual MersenneRandom the phases take its words straight from its block
//   (inlined, position in registers); the sequence of draws is the same either way.
// - Of the whole-array copies of a cycle only those whose result is not already there
//   are made: showing the world copies the current layers to the next ones once, and
//   the age wrap is carried back to the current layers by copying the two age planes.
// The side-by-side tests compare all of this with the plain form, cell for cell.

namespace kelvane {

namespace {

static_assert(std::endian::native == std::endian::little,
              "the cell masks take the first cell of a word from its lowest byte");

// Neighbour d (0 left, 1 up, 2 down, 3 right) as index offset and as column/row step.
constexpr std::array<int, 4> Offset = {-GridExtent, -1, 1, GridExtent};
constexpr std::array<int, 4> StepX = {-1, 0, 0, 1};
constexpr std::array<int, 4> StepY = {0, -1, 1, 0};

// For every set of flags (bit d = neighbour d) its size, and the r-th set flag for
// r = 0 .. 3 (the r + 1-th in neighbour order); past the last set flag, right, as
// NthSetDirection answers for a draw out of range.
struct FlagTable {
    std::array<std::uint8_t, 16> count{};
    std::array<std::array<std::uint8_t, 4>, 16> nth{};
};
constexpr FlagTable MakeFlagTable() {
    FlagTable table;
    for (unsigned flags = 0; flags < 16; ++flags) {
        for (auto& d : table.nth[flags]) {
            d = 3;
        }
        std::uint8_t k = 0;
        for (std::uint8_t d = 0; d < 4; ++d) {
            if (flags & (1u << d)) {
                table.nth[flags][k++] = d;
            }
        }
        table.count[flags] = k;
    }
    return table;
}
constexpr FlagTable Flags = MakeFlagTable();

// The draws of one phase, with Random(n) made only when draw is set (0 otherwise). With
// the usual generator the words are taken straight from its block and the position is
// kept in registers; any other source is called for every draw. The position goes back
// to the generator when the phase ends.
template <typename Source>
class PhaseDraws {
public:
    explicit PhaseDraws(Source& source) : source_(source) {}
    std::uint32_t RandomIf(bool draw, std::uint32_t n) { return draw ? source_.Random(n) : 0; }

private:
    Source& source_;
};

template <>
class PhaseDraws<MersenneRandom> {
public:
    explicit PhaseDraws(MersenneRandom& generator) : generator_(generator) { Take(); }
    ~PhaseDraws() { Finish(); }
    PhaseDraws(const PhaseDraws&) = delete;
    PhaseDraws& operator=(const PhaseDraws&) = delete;
    std::uint32_t RandomIf(bool draw, std::uint32_t n) {
        if (next_ == end_) {
            Take();
        }
        const std::uint32_t word = *next_;
        next_ += draw ? 1 : 0;
        return draw ? MersenneRandom::Draw(word, n) : 0;
    }

private:
    void Finish() { generator_.Consume(static_cast<std::size_t>(next_ - first_)); }
    void Take() {
        Finish();
        const std::span<const std::uint32_t> words = generator_.UpcomingWords();
        first_ = next_ = words.data();
        end_ = words.data() + words.size();
    }

    MersenneRandom& generator_;
    const std::uint32_t* first_ = nullptr;
    const std::uint32_t* next_ = nullptr;
    const std::uint32_t* end_ = nullptr;
};

// The neighbour chosen by the draw r among the set flags, as PickDirection chooses it.
unsigned NthFlag(unsigned flags, std::uint32_t r) {
    return r < 4 ? Flags.nth[flags][r] : 3u;
}

// Bit 7 of every byte of the result is set where that byte of the word is not 0.
constexpr std::uint64_t NonZeroBytes(std::uint64_t word) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    return (((word & low7) + low7) | word) & ~low7;
}

constexpr std::uint64_t EveryByte(std::uint8_t value) {
    return 0x0101010101010101ULL * value;
}

// Bit 7 of each of the first `cells` bytes (all eight from 8 up).
constexpr std::uint64_t LiveBytes(int cells) {
    return cells >= 8 ? 0x8080808080808080ULL
                      : 0x8080808080808080ULL & ((std::uint64_t{1} << (8 * cells)) - 1);
}

// For every 8-bit mask, the positions of its set bits in increasing order, one per byte.
constexpr std::array<std::uint64_t, 256> MakePositions() {
    std::array<std::uint64_t, 256> positions{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        int k = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (mask & (1u << bit)) {
                positions[mask] |= std::uint64_t{bit} << (8 * k++);
            }
        }
    }
    return positions;
}
constexpr std::array<std::uint64_t, 256> Positions = MakePositions();

constexpr std::array<std::uint8_t, 256> MakeBitCount() {
    std::array<std::uint8_t, 256> counts{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        counts[mask] = static_cast<std::uint8_t>(std::popcount(mask));
    }
    return counts;
}
constexpr std::array<std::uint8_t, 256> BitCount = MakeBitCount();

// The rows of the cells in column base (base = CellIndex(x, 0)) of the plane that are not
// 0, for y = 1 .. n, in increasing order; rows must hold n + 8 bytes. Returns how many.
int OccupiedRows(const std::uint8_t* plane, int base, int n, std::uint8_t* rows) {
    int count = 0;
    for (int y0 = 1; y0 <= n; y0 += 8) {
        std::uint64_t word;
        std::memcpy(&word, plane + base + y0, sizeof word);  // stays inside the plane
        const std::uint64_t bits = (NonZeroBytes(word) & LiveBytes(n - y0 + 1)) >> 7;
        const auto mask = static_cast<unsigned>((bits * 0x0102040810204080ULL) >> 56);
        const std::uint64_t found = Positions[mask] + EveryByte(static_cast<std::uint8_t>(y0));
        std::memcpy(rows + count, &found, sizeof found);
        count += BitCount[mask];
    }
    return count;
}

// Copies the live cell (x, y) into every border cell that mirrors it: exactly what a
// whole-perimeter refresh writes for this cell.
template <typename T>
void MirrorCell(T* plane, int x, int y, int n) {
    const T value = plane[CellIndex(x, y)];
    if (x == n) {
        plane[CellIndex(0, y)] = value;
    }
    if (x == 1) {
        plane[CellIndex(n + 1, y)] = value;
    }
    if (y == n) {
        plane[CellIndex(x, 0)] = value;
    }
    if (y == 1) {
        plane[CellIndex(x, n + 1)] = value;
    }
}

template <typename T>
void MirrorCell(T* plane, int index, int n) {
    MirrorCell(plane, index / GridExtent, index % GridExtent, n);
}

// MirrorBorders for one plane, with the two border columns copied as blocks.
template <typename T>
void MirrorWhole(T* plane, int n) {
    if (n <= 0) {
        return;
    }
    const auto bytes = static_cast<std::size_t>(n) * sizeof(T);
    std::memcpy(plane + CellIndex(0, 1), plane + CellIndex(n, 1), bytes);
    std::memcpy(plane + CellIndex(n + 1, 1), plane + CellIndex(1, 1), bytes);
    for (int i = 1; i <= n; ++i) {
        plane[CellIndex(i, 0)] = plane[CellIndex(i, n)];
        plane[CellIndex(i, n + 1)] = plane[CellIndex(i, 1)];
    }
}

// The live cell entered from cell i = (x, y) towards neighbour d: the neighbour itself
// inside the field, the cell across the edge from an edge cell.
int TargetIndex(int i, int x, int y, unsigned d, int n, bool edge) {
    if (!edge) {
        return i + Offset[d];
    }
    int tx = x + StepX[d];
    int ty = y + StepY[d];
    tx = tx < 1 ? n : (tx > n ? 1 : tx);
    ty = ty < 1 ? n : (ty > n ? 1 : ty);
    return CellIndex(tx, ty);
}

template <typename T>
void CopyPlane(Plane<T>& to, const Plane<T>& from) {
    std::memcpy(to.data(), from.data(), sizeof(Plane<T>));
}

}  // namespace

void Ocean::Settle() {
    World& w = world_;
    const int n = FieldEdge();
    CopyPlane(w.FishNext, w.FishNow);
    CopyPlane(w.SharkNext, w.SharkNow);
    CopyPlane(w.FastingNext, w.FastingNow);
    CountAnimals(n);
    WrapAges(n);
    // The commit: only the wrapped ages differ between the layers.
    CopyPlane(w.FishNow, w.FishNext);
    CopyPlane(w.SharkNow, w.SharkNext);
}

void Ocean::Advance() {
    World& w = world_;
    ComputeChronon();
    w.Chronon = WrappingAdd(w.Chronon, 1);
    Starve(FieldEdge());
    CopyPlane(w.FishNow, w.FishNext);
    CopyPlane(w.SharkNow, w.SharkNext);
    CopyPlane(w.FastingNow, w.FastingNext);
}

bool Ocean::ExtinctionRuleFired() const {
    const int n = FieldEdge();
    return rules_.stopAtExtinction && (world_.FishCount == 0 || world_.FishCount == n * n);
}

void Ocean::CountAnimals(int n) {
    std::int32_t fish = 0;
    std::int32_t sharks = 0;
    for (int x = 1; x <= n; ++x) {
        const std::uint8_t* f = world_.FishNext.data() + CellIndex(x, 1);
        const std::uint8_t* s = world_.SharkNext.data() + CellIndex(x, 1);
        for (int y = 0; y < n; ++y) {
            fish += f[y] != 0;
            sharks += (f[y] == 0) & (s[y] != 0);
        }
    }
    world_.FishCount = fish;
    world_.SharkCount = sharks;
}

// An age that has reached the breeding age starts again at 1; in a cell with a fish and
// a shark only the fish's age is wrapped. A breeding age above 255 never matches a byte.
// The wrap never empties a cell, so the shark pass may look at the wrapped fish.
void Ocean::WrapAges(int n) {
    const std::int32_t fishBreed = BreedTime(rules_.fishBreed);
    const std::int32_t sharkBreed = BreedTime(rules_.sharkBreed);
    for (int x = 1; x <= n; ++x) {
        std::uint8_t* f = world_.FishNext.data() + CellIndex(x, 1);
        std::uint8_t* s = world_.SharkNext.data() + CellIndex(x, 1);
        if (fishBreed <= 255) {
            const auto breed = static_cast<std::uint8_t>(fishBreed);
            for (int y = 0; y < n; ++y) {
                f[y] = f[y] == breed ? std::uint8_t{1} : f[y];
            }
        }
        if (sharkBreed <= 255) {
            const auto breed = static_cast<std::uint8_t>(sharkBreed);
            for (int y = 0; y < n; ++y) {
                s[y] = ((f[y] == 0) & (s[y] == breed)) ? std::uint8_t{1} : s[y];
            }
        }
    }
}

// Every live cell is tested, shark or not; a negative counter never starves.
void Ocean::Starve(int n) {
    const std::int32_t limit = FastingLimit(rules_.fasting);
    std::array<std::uint8_t, GridExtent> starves;
    for (int x = 1; x <= n; ++x) {
        std::int32_t* fasting = world_.FastingNext.data() + CellIndex(x, 1);
        std::uint8_t* shark = world_.SharkNext.data() + CellIndex(x, 1);
        std::uint8_t any = 0;
        for (int y = 0; y < n; ++y) {
            starves[static_cast<std::size_t>(y)] = fasting[y] >= limit;
            any |= starves[static_cast<std::size_t>(y)];
        }
        if (any == 0) {
            continue;
        }
        for (int y = 0; y < n; ++y) {
            fasting[y] = starves[static_cast<std::size_t>(y)] ? 0 : fasting[y];
        }
        for (int y = 0; y < n; ++y) {
            shark[y] = starves[static_cast<std::size_t>(y)] ? std::uint8_t{0} : shark[y];
        }
    }
}

void Ocean::ComputeChronon() {
    const int n = FieldEdge();
    MirrorWhole(world_.FishNow.data(), n);
    MirrorWhole(world_.SharkNow.data(), n);
    MirrorWhole(world_.FastingNow.data(), n);
    if (auto* mersenne = dynamic_cast<MersenneRandom*>(&random_)) {
        FishPhaseWith(*mersenne);
        SharkPhaseWith(*mersenne);
    } else {
        FishPhaseWith(random_);
        SharkPhaseWith(random_);
    }
}

// Marks the live cells on the edge of a field of edge n: the cells with border copies.
const std::uint8_t* Ocean::EdgeCells(int n) {
    if (edgeCellsField_ != n) {
        edgeCells_.fill(0);
        std::uint8_t* edge = edgeCells_.data();
        for (int i = 1; i <= n; ++i) {
            edge[CellIndex(1, i)] = edge[CellIndex(n, i)] = 1;
            edge[CellIndex(i, 1)] = edge[CellIndex(i, n)] = 1;
        }
        edgeCellsField_ = n;
    }
    return edgeCells_.data();
}

void Ocean::FishPhase() {
    FishPhaseWith(random_);
}

void Ocean::SharkPhase() {
    SharkPhaseWith(random_);
}

// Fish visit the field column by column from the left, each column from the top; the
// first fish to reach a free cell takes it. A fish sees a cell as free when no fish is
// there now, none has entered it in this chronon and no shark is there now.
template <typename Source>
void Ocean::FishPhaseWith(Source& source) {
    PhaseDraws<Source> draws(source);
    World& w = world_;
    const int n = FieldEdge();
    const std::int32_t breed = BreedTime(rules_.fishBreed);
    w.FishNext.fill(0);
    if (n <= 0) {
        return;
    }
    const std::uint8_t* now = w.FishNow.data();
    const std::uint8_t* sharkNow = w.SharkNow.data();
    // Every cell a neighbour test can read: columns 0 .. n + 1.
    std::uint8_t* closed = closedToFish_.data();
    for (int i = 0, end = CellIndex(n + 2, 0); i < end; ++i) {
        closed[i] = now[i] | sharkNow[i];
    }
    std::uint8_t* next = w.FishNext.data();
    // The next layer starts all 0, border included, so its border is up to date; from
    // then on only the edge cells written without a refresh need copying.
    std::int32_t* unmirrored = unmirrored_.data();
    int unmirroredCount = 0;
    std::array<std::uint8_t, GridExtent + 8> rows;
    const std::uint8_t* edgeCells = EdgeCells(n);

    for (int x = 1; x <= n; ++x) {
        const int base = CellIndex(x, 0);
        const bool edgeColumn = (x == 1) | (x == n);
        const int fishInColumn = OccupiedRows(now, base, n, rows.data());
        for (int c = 0; c < fishInColumn; ++c) {
            const int y = rows[static_cast<std::size_t>(c)];
            const int i = base + y;
            const std::uint8_t a = now[i];
            const unsigned flags =
                static_cast<unsigned>((closed[i + Offset[0]] | next[i + Offset[0]]) == 0) |
                static_cast<unsigned>((closed[i + Offset[1]] | next[i + Offset[1]]) == 0) << 1 |
                static_cast<unsigned>((closed[i + Offset[2]] | next[i + Offset[2]]) == 0) << 2 |
                static_cast<unsigned>((closed[i + Offset[3]] | next[i + Offset[3]]) == 0) << 3;
            const bool moves = flags != 0;
            const std::uint32_t r = draws.RandomIf(moves, Flags.count[flags]);
            const bool edge = edgeColumn | (y == 1) | (y == n);
            const int target = moves ? TargetIndex(i, x, y, NthFlag(flags, r), n, edge) : i;
            // A fish that stays ages modulo the breeding age; a moving one takes a + 1.
            const std::uint8_t stayAge = AgeByte((a < breed ? a : a % breed) + 1);
            next[target] = moves ? AgeByte(a + 1) : stayAge;
            // The next fish to look across an edge must see the cell just taken.
            if (moves && ((unmirroredCount != 0) | (edgeCells[target] != 0))) {
                MirrorCell(next, target, n);
                for (int u = 0; u < unmirroredCount; ++u) {
                    MirrorCell(next, unmirrored[u], n);
                }
                unmirroredCount = 0;
            }
            // Only a moving fish breeds, into the cell it left, after the refresh.
            const bool breeds = moves && a == breed - 1;
            const std::uint32_t newborn = draws.RandomIf(breeds, static_cast<std::uint32_t>(breed));
            next[i] = moves ? (breeds ? AgeByte(newborn + 1) : next[i]) : stayAge;
            unmirrored[unmirroredCount] = i;
            unmirroredCount += (edge & (!moves | breeds)) ? 1 : 0;
        }
    }
}

// Sharks visit the field in the same order. A shark with a fish of the next layer beside
// it eats (one chosen at random); otherwise it moves to a cell where no shark is now and
// none has arrived, or stays. It breeds only when it has moved.
template <typename Source>
void Ocean::SharkPhaseWith(Source& source) {
    PhaseDraws<Source> draws(source);
    World& w = world_;
    const int n = FieldEdge();
    const std::int32_t breed = BreedTime(rules_.sharkBreed);
    const bool variant2 = rules_.variant2;
    w.SharkNext.fill(0);
    if (n <= 0) {
        return;
    }
    const std::uint8_t* sharkNow = w.SharkNow.data();
    const std::int32_t* fastingNow = w.FastingNow.data();
    std::uint8_t* sharkNext = w.SharkNext.data();
    std::uint8_t* fishNext = w.FishNext.data();
    std::int32_t* fastingNext = w.FastingNext.data();
    // The borders of FishNext and FastingNext may be older than their live edges when
    // the phase begins, so the first refresh of each copies the whole perimeter. The
    // shark and fasting layers are always refreshed together and share one list.
    bool fishMirrored = false;
    bool sharksMirrored = false;
    std::int32_t* unmirrored = unmirrored_.data();
    int unmirroredCount = 0;
    std::array<std::uint8_t, GridExtent + 8> rows;
    const std::uint8_t* edgeCells = EdgeCells(n);

    for (int x = 1; x <= n; ++x) {
        const int base = CellIndex(x, 0);
        const bool edgeColumn = (x == 1) | (x == n);
        const int sharksInColumn = OccupiedRows(sharkNow, base, n, rows.data());
        for (int c = 0; c < sharksInColumn; ++c) {
            const int y = rows[static_cast<std::size_t>(c)];
            const int i = base + y;
            const std::uint8_t a = sharkNow[i];
            const std::int32_t f = fastingNow[i];
            const unsigned prey = static_cast<unsigned>(fishNext[i + Offset[0]] != 0) |
                                  static_cast<unsigned>(fishNext[i + Offset[1]] != 0) << 1 |
                                  static_cast<unsigned>(fishNext[i + Offset[2]] != 0) << 2 |
                                  static_cast<unsigned>(fishNext[i + Offset[3]] != 0) << 3;
            const unsigned free =
                static_cast<unsigned>((sharkNow[i + Offset[0]] | sharkNext[i + Offset[0]]) == 0) |
                static_cast<unsigned>((sharkNow[i + Offset[1]] | sharkNext[i + Offset[1]]) == 0)
                    << 1 |
                static_cast<unsigned>((sharkNow[i + Offset[2]] | sharkNext[i + Offset[2]]) == 0)
                    << 2 |
                static_cast<unsigned>((sharkNow[i + Offset[3]] | sharkNext[i + Offset[3]]) == 0)
                    << 3;
            const bool eats = prey != 0;
            const unsigned flags = eats ? prey : free;
            const bool moves = flags != 0;
            const std::uint32_t r = draws.RandomIf(moves, Flags.count[flags]);
            const bool edge = edgeColumn | (y == 1) | (y == n);
            const int target = moves ? TargetIndex(i, x, y, NthFlag(flags, r), n, edge) : i;
            // An eating shark enters its target whatever SharkNext holds there.
            sharkNext[target] = AgeByte(a + 1);
            fishNext[target] = eats ? std::uint8_t{0} : fishNext[target];
            fastingNext[target] = eats ? (variant2 ? FastingAdd(f, -4) : 1) : FastingAdd(f, 1);
            if (moves) {
                if (!sharksMirrored) {
                    MirrorWhole(sharkNext, n);
                    MirrorWhole(fastingNext, n);
                    sharksMirrored = true;
                    unmirroredCount = 0;
                } else if ((unmirroredCount != 0) | (edgeCells[target] != 0)) {
                    MirrorCell(sharkNext, target, n);
                    MirrorCell(fastingNext, target, n);
                    for (int u = 0; u < unmirroredCount; ++u) {
                        MirrorCell(sharkNext, unmirrored[u], n);
                        MirrorCell(fastingNext, unmirrored[u], n);
                    }
                    unmirroredCount = 0;
                }
                if (eats) {
                    if (!fishMirrored) {
                        MirrorWhole(fishNext, n);
                        fishMirrored = true;
                    } else {
                        MirrorCell(fishNext, target, n);
                    }
                }
            }
            // Only a moving shark breeds, into the cell it left, after the refresh.
            const bool breeds = moves && a == breed - 1;
            const std::uint32_t newborn =
                draws.RandomIf(breeds, static_cast<std::uint32_t>(breed - 1));
            sharkNext[i] = breeds ? AgeByte(newborn + 1) : sharkNext[i];
            fastingNext[i] = breeds ? 1 : fastingNext[i];
            unmirrored[unmirroredCount] = i;
            unmirroredCount += (edge & (!moves | breeds)) ? 1 : 0;
        }
    }
}

void Ocean::Clear() {
    world_.Chronon = 1;
    world_.FishNow.fill(0);
    world_.FishNext.fill(0);
    world_.SharkNow.fill(0);
    world_.SharkNext.fill(0);
    world_.FastingNow.fill(0);
    world_.FastingNext.fill(0);
}

// The counts go on from what they were and are made right by the next Settle.
void Ocean::Populate() {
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
        const auto i = static_cast<std::size_t>(CellIndex(x, y));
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
        const auto i = static_cast<std::size_t>(CellIndex(x, y));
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
