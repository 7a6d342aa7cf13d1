#include "Ocean.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

// KELVANE_PORTABLE_MODEL builds the portable form on x86 too (for tests of it).
#if defined(__SSE2__) && !defined(KELVANE_PORTABLE_MODEL)
#define KELVANE_SSE2 1
#include <emmintrin.h>
#endif

// How the rules are made fast without changing what they produce:
// - The fish phase refreshes no border while it runs: a test across the edge reads the
//   live cell the border cell copies (with a list of the edge cells written since the
//   latest move, whose copies still hold 0), and the border of FishNext is refreshed once
//   at the end (see FishPhaseWith). In the shark phase a border refresh after a move
//   copies only the edge cells written since the previous refresh of that layer (the cell
//   just entered, and the stays and newborns before it); every other border cell already
//   holds what a whole-perimeter copy would write. The first refresh of a phase whose
//   layer may hold an older border copies the whole perimeter once.
// - The fish inside the field, nine in ten, go through one loop per column whose free
//   flags, new ages and breeding are made first for the whole column, 16 rows at a time
//   (SSE2 where there is SSE2, byte by byte elsewhere, the same bytes); no fish's tests or
//   place in the generator's words wait for a draw of the fish before it (see
//   FishPhaseWith), so that fish need not wait for one another.
// - The sharks of the whole field are listed once from bit masks of sixteen cells at a
//   time and visited in one loop; a shark's four neighbour tests read the four neighbour
//   bytes as one word and become one set of flags.
// - With the usual MersenneRandom each column (each stretch of sharks) first makes enough
//   words ready in one piece (MersenneRandom::Reserve) and the phases take them straight
//   from its buffer, with no test for the end of a block; whether a word is used is
//   computed rather than branched on. The sequence of draws is the same either way.
// - Starvation and the commit of the next layers are one pass; after a commit the next
//   chronon's commit visits only the cells its sharks can have changed (see Advance).
// - Counting and the age wrap are one pass that writes both layers, 16 cells at a time
//   where there is SSE2. Settling copies the current layers to the next ones whole only
//   when a host may have edited them (it has taken the non-const world()); after an
//   Advance they are equal already.
// The side-by-side tests compare all of this with the plain form, cell for cell.

namespace kelvane {

namespace {

static_assert(std::endian::native == std::endian::little,
              "the cell masks take the first cell of a word from its lowest byte");

// The four neighbours in the fixed order in which every test visits them. A direction is
// its place in that order; in a set of neighbour flags its flag is bit d.
enum Direction : unsigned { Left, Up, Down, Right };
constexpr std::array<int, 4> Offset = {-GridExtent, -1, 1, GridExtent};  // index offset
constexpr std::array<int, 4> StepX = {-1, 0, 0, 1};                      // column step
constexpr std::array<int, 4> StepY = {0, -1, 1, 0};                      // row step

constexpr unsigned FlagOf(unsigned d) {
    return 1u << d;
}

// The live cell entered from cell i = (x, y) towards neighbour d: the neighbour itself
// inside the field, the cell across the edge from a cell on the edge.
constexpr int TargetIndex(int x, int y, unsigned d, int n) {
    int tx = x + StepX[d];
    int ty = y + StepY[d];
    tx = tx < 1 ? n : (tx > n ? 1 : tx);
    ty = ty < 1 ? n : (ty > n ? 1 : ty);
    return CellIndex(tx, ty);
}

// The neighbour tests read the bytes of the four neighbours of a cell at once: packed into
// one word in neighbour order from its lowest byte, each test is a question about one byte.

// The bytes of the neighbours of cell i in a plane: left, up, down, right from the lowest
// byte. Up and down are read in one go from the four bytes starting above the cell.
inline std::uint32_t NeighbourBytes(const std::uint8_t* plane, int i) {
    std::uint32_t column;
    std::memcpy(&column, plane + i - 1, sizeof column);  // rows y - 1 .. y + 2, within the plane
    return plane[i - GridExtent] | (column & 0xFFu) << 8 | (column & 0xFF0000u) |
           std::uint32_t{plane[i + GridExtent]} << 24;
}

// The neighbour flags (FlagOf) of the bytes of a NeighbourBytes word that are 0.
constexpr unsigned EmptyFlags(std::uint32_t bytes) {
    constexpr std::uint32_t low7 = 0x7F7F7F7Fu;
    const std::uint32_t empty = ~(((bytes & low7) + low7) | bytes) & 0x80808080u;  // bit 7 each
    return ((empty >> 7) * 0x01020408u) >> 24;  // bit 8k to bit 24 + k, no carries
}
static_assert(EmptyFlags(0x00000000u) == 15 && EmptyFlags(0x01FF8000u) == 1 &&
              EmptyFlags(0x00010200u) == 9 && EmptyFlags(0x80000001u) == 6);

// For every set of flags its size, and for every draw r = 0 .. 3 the direction chosen
// with it (the r + 1-th set flag; past the last one, right, as when the rules walk the
// flags and run out) and that direction's index offset (0 when no flag is set: the
// animal stays).
struct FlagTable {
    std::array<std::uint8_t, 16> count{};
    std::array<std::array<std::uint8_t, 4>, 16> nth{};
    std::array<std::array<int, 4>, 16> offset{};
    // For a fish inside the field (see FishPhaseWith): the offset of the cell it enters
    // (0 when it stays), where it marks that cell in taken (past the live planes when it
    // stays) and, added to its row, the row it enters by a down move (far above the
    // column otherwise).
    // 16 bytes, so that a move is found by shifts.
    struct alignas(16) InnerFishMove {
        int offset;
        int mark;
        int down;
    };
    std::array<std::array<InnerFishMove, 4>, 16> innerFish{};
};
constexpr int NoDownMove = -4 * GridExtent;

constexpr FlagTable MakeFlagTable() {
    FlagTable table;
    for (unsigned flags = 0; flags < 16; ++flags) {
        table.count[flags] = static_cast<std::uint8_t>(std::popcount(flags));
        unsigned r = 0;
        for (unsigned d = Left; d <= Right; ++d) {
            if (flags & FlagOf(d)) {
                table.nth[flags][r++] = static_cast<std::uint8_t>(d);
            }
        }
        for (; r < 4; ++r) {
            table.nth[flags][r] = Right;
        }
        for (r = 0; r < 4; ++r) {
            const unsigned d = table.nth[flags][r];
            const int offset = flags != 0 ? Offset[d] : 0;
            table.offset[flags][r] = offset;
            const bool down = flags != 0 && d == Down;
            table.innerFish[flags][r] = {offset, flags != 0 ? offset : GridCells,
                                         down ? 1 : NoDownMove};
        }
    }
    return table;
}
constexpr FlagTable Flags = MakeFlagTable();

// The draws of one phase, column by column. An animal makes at most two draws: its
// direction among `count` free ones (none when count is 0, and then it stays) and, when
// it moves and breeds, its newborn's age in 0 .. range - 1. Begin(most) comes before a
// column that makes at most `most` draws, End after it. With the usual generator the
// words are taken straight from its buffer, in which Begin has made enough words ready:
// the direction takes the next word, the newborn the one after it when the animal moves,
// and the position then moves on by moves + breeds, which the flags and the age decide
// before any draw is made. Any other source is called for every draw.
template <typename Source>
class ColumnDraws {
public:
    explicit ColumnDraws(Source& source) : source_(&source) {}
    void Begin(int) {}
    void End() {}
    struct Pair {
        std::uint32_t choice;  // 0 .. 3: a value past 3 chooses right, as 3 does
        std::uint32_t newborn;
    };
    Pair Take(std::uint32_t count, std::uint32_t range, unsigned moves, unsigned breeds) {
        const std::uint32_t choice = moves != 0 ? std::min(source_->Random(count), 3u) : 0;
        const std::uint32_t newborn = breeds != 0 ? source_->Random(range) : 0;
        return {choice, newborn};
    }

private:
    Source* source_;
};

template <>
class ColumnDraws<MersenneRandom> {
public:
    explicit ColumnDraws(MersenneRandom& generator) : generator_(&generator) {}
    void Begin(int most) {
        generator_->Reserve(most);
        first_ = next_ = generator_->UpcomingWords().data();
    }
    void End() { generator_->Consume(static_cast<std::size_t>(next_ - first_)); }
    struct Pair {
        std::uint32_t choice;
        std::uint32_t newborn;
    };
    // count is 0 when moves is 0 and range is 0 when breeds is 0: Draw maps a word to 0
    // for n = 0, and a word read then is not used.
    Pair Take(std::uint32_t count, std::uint32_t range, unsigned moves, unsigned breeds) {
        const std::uint32_t choice = MersenneRandom::Draw(next_[0], count);
        const std::uint32_t newborn = MersenneRandom::Draw(next_[moves], range);
        next_ += moves + breeds;
        return {choice, newborn};
    }

private:
    MersenneRandom* generator_;
    const std::uint32_t* first_ = nullptr;
    const std::uint32_t* next_ = nullptr;
};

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

// Keeps a rare correction a branch: without it the compiler may make it a conditional
// move, whose result then waits for what the condition waits for (a draw), while a
// predicted branch lets the work after it go on.
inline void KeepBranch([[maybe_unused]] unsigned& value) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
    asm volatile("" : "+r"(value));
#endif
}

// Appends the live cells of one column of a plane that are not 0 to a list of cell
// indices, 16 rows at a time from row 1: each half of a block's mask becomes eight indices
// at once, of which those of the set bits count. The list must have room for seven
// indices past the last one; a block reads 16 bytes, up to row 88.
class ColumnLister {
public:
    explicit ColumnLister(int n) {
        for (std::size_t k = 0; k < rows_.size(); ++k) {
            const int left = n - 16 * static_cast<int>(k);
            rows_[k] = left <= 0 ? 0u : (1u << std::min(16, left)) - 1;
        }
        blocks_ = (n + 15) / 16;
    }
    // Returns the new length of the list.
    int Append(const std::uint8_t* plane, int x, std::uint16_t* list, int count) const {
        const int base = CellIndex(x, 1);
#if defined(KELVANE_SSE2)
        const __m128i zero = _mm_setzero_si128();
        __m128i first = _mm_set1_epi16(static_cast<short>(base));
        const __m128i half = _mm_set1_epi16(8);
        const __m128i block = _mm_set1_epi16(16);
        for (int k = 0; k < blocks_; ++k) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + base + 16 * k));
            const unsigned empty =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
            const unsigned mask = ~empty & rows_[static_cast<std::size_t>(k)];
            const unsigned low = mask & 0xFFu;
            const unsigned high = mask >> 8;
            const __m128i lowRows =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&Positions[low]));
            const __m128i highRows =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&Positions[high]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(list + count),
                             _mm_add_epi16(_mm_unpacklo_epi8(lowRows, zero), first));
            count += BitCount[low];
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(list + count),
                _mm_add_epi16(_mm_unpacklo_epi8(highRows, zero), _mm_add_epi16(first, half)));
            count += BitCount[high];
            first = _mm_add_epi16(first, block);
        }
#else
        for (int k = 0; k < blocks_; ++k) {
            const std::uint8_t* cells = plane + base + 16 * k;
            unsigned mask = 0;
            for (int r = 0; r < 16; ++r) {
                mask |= cells[r] != 0 ? 1u << r : 0u;
            }
            mask &= rows_[static_cast<std::size_t>(k)];
            for (int h = 0; h < 2; ++h) {
                const unsigned bits = (mask >> (8 * h)) & 0xFFu;
                const std::uint64_t positions = Positions[bits];
                const int first = base + 16 * k + 8 * h;
                for (int r = 0; r < 8; ++r) {
                    list[count + r] = static_cast<std::uint16_t>(
                        first + static_cast<int>((positions >> (8 * r)) & 0xFFu));
                }
                count += BitCount[bits];
            }
        }
#endif
        return count;
    }

private:
    std::array<unsigned, (MaxFieldSize + 15) / 16> rows_{};  // the live rows of each block
    int blocks_ = 0;
};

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

// Writes 0 into every border cell that mirrors the live cell index.
template <typename T>
void ZeroCopies(T* plane, int index, int n) {
    const int x = index / GridExtent;
    const int y = index % GridExtent;
    if (x == n) {
        plane[CellIndex(0, y)] = 0;
    }
    if (x == 1) {
        plane[CellIndex(n + 1, y)] = 0;
    }
    if (y == n) {
        plane[CellIndex(x, 0)] = 0;
    }
    if (y == 1) {
        plane[CellIndex(x, n + 1)] = 0;
    }
}

// The whole-perimeter border refresh of one plane, the two border columns copied as blocks.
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

// The border cells that MirrorWhole writes, copied from one plane to another.
template <typename T>
void CopyBorder(T* to, const T* from, int n) {
    const auto bytes = static_cast<std::size_t>(n) * sizeof(T);
    std::memcpy(to + CellIndex(0, 1), from + CellIndex(0, 1), bytes);
    std::memcpy(to + CellIndex(n + 1, 1), from + CellIndex(n + 1, 1), bytes);
    for (int i = 1; i <= n; ++i) {
        to[CellIndex(i, 0)] = from[CellIndex(i, 0)];
        to[CellIndex(i, n + 1)] = from[CellIndex(i, n + 1)];
    }
}

// to[i] = a[i] | b[i] for i < count; to overlaps neither (which lets the loop be vectorised).
void OrBytes(std::uint8_t* __restrict to, const std::uint8_t* __restrict a,
             const std::uint8_t* __restrict b, int count) {
    for (int i = 0; i < count; ++i) {
        to[i] = a[i] | b[i];
    }
}

template <typename T>
void CopyPlane(Plane<T>& to, const Plane<T>& from) {
    std::memcpy(to.data(), from.data(), sizeof(Plane<T>));
}

}  // namespace

// After an Advance or a Settle that nothing has touched since, the next layers equal the
// current ones already and only the count and the wrap remain.
void Ocean::Settle() {
    World& w = world_;
    if (!layersAgree_) {
        CopyPlane(w.FishNext, w.FishNow);
        CopyPlane(w.SharkNext, w.SharkNow);
        CopyPlane(w.FastingNext, w.FastingNow);
    }
    CountAndWrapAges(FieldEdge());
    layersAgree_ = true;
}

// A chronon after a commit, on the same field and with a fasting limit no lower, changes
// the shark and fasting layers only in the cells of the listed sharks, the cells they
// enter and on the border: every other live cell holds no shark and a counter that the
// commit has starved already (below the limit, or 0), and Next equals Now there. Its
// commit then starves and copies only those cells (StarveAndCommitListed).
void Ocean::Advance() {
    World& w = world_;
    const int n = FieldEdge();
    const std::int32_t limit = FastingLimit(rules_.fasting);
    const bool sparse = committed_ && n >= 1 && n == committedEdge_ && limit >= committedLimit_;
    ComputeChronon();
    w.Chronon = WrappingAdd(w.Chronon, 1);
    CopyPlane(w.FishNow, w.FishNext);
    if (sparse) {
        StarveAndCommitListed(n, limit);
    } else {
        StarveAndCommit(n, limit);
    }
    layersAgree_ = true;
    committed_ = true;
    committedEdge_ = n;
    committedLimit_ = limit;
}

bool Ocean::ExtinctionRuleFired() const {
    const int n = FieldEdge();
    return rules_.stopAtExtinction && (world_.FishCount == 0 || world_.FishCount == n * n);
}

namespace {

// A breeding age as the byte it is compared with: one above 255 matches no age, so it
// becomes 0, which matches only empty cells, and those are never wrapped.
std::uint8_t WrapByte(std::int32_t breed) {
    return breed <= 255 ? static_cast<std::uint8_t>(breed) : std::uint8_t{0};
}

#if !defined(KELVANE_SSE2)
// One column of the settle pass over the n live cells from the given ones on, whose next
// layers equal the current ones: counts, and sets an age that has reached the breeding age
// back to 1 in both layers. In a cell with a fish and a shark only the fish is counted and
// only its age is wrapped.
void SettleColumn(std::uint8_t* __restrict fishNow, std::uint8_t* __restrict sharkNow,
                  std::uint8_t* __restrict fishNext, std::uint8_t* __restrict sharkNext, int n,
                  std::uint8_t fishBreed, std::uint8_t sharkBreed, std::int32_t& fish,
                  std::int32_t& sharks) {
    // Counted in bytes, which is enough for a column (n <= 73) and lets the loop run on
    // sixteen cells at a time.
    std::uint8_t fishHere = 0;
    std::uint8_t sharksHere = 0;
    for (int y = 0; y < n; ++y) {
        const std::uint8_t f = fishNow[y];
        const std::uint8_t s = sharkNow[y];
        fishHere = static_cast<std::uint8_t>(fishHere + (f != 0));
        sharksHere = static_cast<std::uint8_t>(sharksHere + ((f == 0) & (s != 0)));
        const std::uint8_t fishAge = ((f != 0) & (f == fishBreed)) ? std::uint8_t{1} : f;
        const std::uint8_t sharkAge =
            ((f == 0) & (s != 0) & (s == sharkBreed)) ? std::uint8_t{1} : s;
        fishNow[y] = fishAge;
        sharkNow[y] = sharkAge;
        fishNext[y] = fishAge;
        sharkNext[y] = sharkAge;
    }
    fish += fishHere;
    sharks += sharksHere;
}

#endif

}  // namespace

#if defined(KELVANE_SSE2)
// The settle pass on every column 16 rows at a time, the same as SettleColumn below does
// byte by byte. A block's bytes past row n are written back unchanged in the current
// layers and as the current layers hold them in the next ones, which Settle has made equal
// to the current ones whole, so that nothing outside the live field changes (the last
// block of column 73 ends at cell 5556).
void Ocean::CountAndWrapAges(int n) {
    static_assert(CellIndex(MaxFieldSize, 1) + 16 * ((MaxFieldSize + 15) / 16) <= GridCells);
    World& w = world_;
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    const __m128i fishBreed =
        _mm_set1_epi8(static_cast<char>(WrapByte(BreedTime(rules_.fishBreed))));
    const __m128i sharkBreed =
        _mm_set1_epi8(static_cast<char>(WrapByte(BreedTime(rules_.sharkBreed))));
    const __m128i rows = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    constexpr int MostBlocks = (MaxFieldSize + 15) / 16;
    __m128i live[MostBlocks];  // 0xFF in the bytes of rows 1 .. n
    for (int k = 0; k < MostBlocks; ++k) {
        live[k] = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(n - 16 * k)), rows);
    }
    const int blocks = (n + 15) / 16;
    auto at = [](AgePlane& plane, int i) { return reinterpret_cast<__m128i*>(plane.data() + i); };
    // Per column a byte counts at most 5 animals; the columns' sums add up in 64-bit lanes.
    __m128i fish = zero;
    __m128i sharks = zero;
    for (int x = 1; x <= n; ++x) {
        __m128i fishHere = zero;
        __m128i sharksHere = zero;
        for (int k = 0; k < blocks; ++k) {
            const int i = CellIndex(x, 1) + 16 * k;
            const __m128i rowsLive = live[k];
            const __m128i f = _mm_loadu_si128(at(w.FishNow, i));
            const __m128i s = _mm_loadu_si128(at(w.SharkNow, i));
            const __m128i noFish = _mm_cmpeq_epi8(f, zero);
            const __m128i isFish = _mm_andnot_si128(noFish, rowsLive);
            const __m128i isShark =
                _mm_andnot_si128(_mm_cmpeq_epi8(s, zero), _mm_and_si128(noFish, rowsLive));
            fishHere = _mm_sub_epi8(fishHere, isFish);  // a set byte is -1
            sharksHere = _mm_sub_epi8(sharksHere, isShark);
            const __m128i fishWraps = _mm_and_si128(isFish, _mm_cmpeq_epi8(f, fishBreed));
            const __m128i sharkWraps = _mm_and_si128(isShark, _mm_cmpeq_epi8(s, sharkBreed));
            const __m128i fishAge =
                _mm_or_si128(_mm_andnot_si128(fishWraps, f), _mm_and_si128(fishWraps, one));
            const __m128i sharkAge =
                _mm_or_si128(_mm_andnot_si128(sharkWraps, s), _mm_and_si128(sharkWraps, one));
            _mm_storeu_si128(at(w.FishNow, i), fishAge);
            _mm_storeu_si128(at(w.FishNext, i), fishAge);
            _mm_storeu_si128(at(w.SharkNow, i), sharkAge);
            _mm_storeu_si128(at(w.SharkNext, i), sharkAge);
        }
        fish = _mm_add_epi64(fish, _mm_sad_epu8(fishHere, zero));
        sharks = _mm_add_epi64(sharks, _mm_sad_epu8(sharksHere, zero));
    }
    auto total = [](__m128i sums) {
        return static_cast<std::int32_t>(_mm_cvtsi128_si32(sums) +
                                         _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    };
    w.FishCount = total(fish);
    w.SharkCount = total(sharks);
}
#else
void Ocean::CountAndWrapAges(int n) {
    const std::uint8_t fishBreed = WrapByte(BreedTime(rules_.fishBreed));
    const std::uint8_t sharkBreed = WrapByte(BreedTime(rules_.sharkBreed));
    World& w = world_;
    std::int32_t fish = 0;
    std::int32_t sharks = 0;
    for (int x = 1; x <= n; ++x) {
        const int first = CellIndex(x, 1);
        SettleColumn(w.FishNow.data() + first, w.SharkNow.data() + first, w.FishNext.data() + first,
                     w.SharkNext.data() + first, n, fishBreed, sharkBreed, fish, sharks);
    }
    w.FishCount = fish;
    w.SharkCount = sharks;
}
#endif

namespace {

// One column of StarveAndCommit: rows 1 .. live starve, every row is committed.
void StarveColumn(std::uint8_t* __restrict sharkNext, std::int32_t* __restrict fastingNext,
                  std::uint8_t* __restrict sharkNow, std::int32_t* __restrict fastingNow, int live,
                  std::int32_t limit) {
    for (int y = 0; y < GridExtent; ++y) {
        const bool starves = (static_cast<unsigned>(y - 1) < static_cast<unsigned>(live)) &
                             (fastingNext[y] >= limit);
        const std::int32_t f = starves ? 0 : fastingNext[y];
        const std::uint8_t s = starves ? std::uint8_t{0} : sharkNext[y];
        fastingNext[y] = f;
        fastingNow[y] = f;
        sharkNext[y] = s;
        sharkNow[y] = s;
    }
}

}  // namespace

// Starves in the next layers and copies the shark and fasting layers to the current ones,
// in one pass. Every live cell is tested, shark or not; a negative counter never starves.
void Ocean::StarveAndCommit(int n, std::int32_t limit) {
    World& w = world_;
    for (int x = 0; x < GridExtent; ++x) {
        const int base = CellIndex(x, 0);
        const int live = ((x >= 1) & (x <= n)) ? n : 0;
        StarveColumn(w.SharkNext.data() + base, w.FastingNext.data() + base,
                     w.SharkNow.data() + base, w.FastingNow.data() + base, live, limit);
    }
}

// The commit of a sparse chronon (see Advance): the same as StarveAndCommit in the cells
// that can differ.
void Ocean::StarveAndCommitListed(int n, std::int32_t limit) {
    World& w = world_;
    auto commit = [&w, limit](int cell) {
        const auto i = static_cast<std::size_t>(cell);
        const bool starves = w.FastingNext[i] >= limit;
        const std::int32_t f = starves ? 0 : w.FastingNext[i];
        const std::uint8_t s = starves ? std::uint8_t{0} : w.SharkNext[i];
        w.FastingNext[i] = f;
        w.FastingNow[i] = f;
        w.SharkNext[i] = s;
        w.SharkNow[i] = s;
    };
    for (int c = 0; c < listedSharks_; ++c) {
        commit(sharkCells_[static_cast<std::size_t>(c)]);
        commit(sharkTargets_[static_cast<std::size_t>(c)]);
    }
    CopyBorder(w.SharkNow.data(), w.SharkNext.data(), n);
    CopyBorder(w.FastingNow.data(), w.FastingNext.data(), n);
}

void Ocean::ComputeChronon() {
    layersAgree_ = false;
    committed_ = false;
    const int n = FieldEdge();
    MirrorWhole(world_.FishNow.data(), n);
    MirrorWhole(world_.SharkNow.data(), n);
    MirrorWhole(world_.FastingNow.data(), n);
    if (auto* mersenne = dynamic_cast<MersenneRandom*>(&random_)) {
        FishPhaseWith(*mersenne, true);
        SharkPhaseWith(*mersenne);
    } else {
        FishPhaseWith(random_, true);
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

// A fish that stays ages modulo the breeding age; a moving one takes a + 1 with it and
// breeds when it had reached breed - 1. Entry [256 * moves + a]: the new age in bits 0-7,
// whether it breeds in bit 8 and the range of its newborn's draw (0 when it does not
// breed) from bit 16.
const std::uint32_t* Ocean::FishAges(std::int32_t breed) {
    if (fishAgesBreed_ != breed) {
        for (int a = 0; a < 256; ++a) {
            const auto at = static_cast<std::size_t>(a);
            fishAges_[at] = AgeByte((a < breed ? a : a % breed) + 1);
            const bool breeds = a == breed - 1;
            fishAges_[256 + at] = AgeByte(a + 1) | (breeds ? 0x100u : 0u) |
                                  (breeds ? static_cast<std::uint32_t>(breed) << 16 : 0u);
        }
        fishAgesBreed_ = breed;
    }
    return fishAges_.data();
}

void Ocean::FishPhase() {
    layersAgree_ = false;
    committed_ = false;
    FishPhaseWith(random_, BordersMirrored());
}

void Ocean::SharkPhase() {
    layersAgree_ = false;
    committed_ = false;
    SharkPhaseWith(random_);
}

namespace {

// What a fish of a block may take from its age, made for a whole block at once: a fish
// whose age is below the breeding age and below 255, which every fish has after a Settle
// under unchanged rules, takes age + 1 whether it moves or stays, and it breeds when it
// moves at breeding age - 1. limit is the highest such age (at most 254), breedAge the age
// that breeds (0, which no fish has, when the breeding age is above 256).
struct FishAgeRule {
    std::uint8_t limit;
    std::uint8_t breedAge;
};
inline FishAgeRule MakeFishAgeRule(std::int32_t breed) {
    return {static_cast<std::uint8_t>(std::min(breed - 1, 254)),
            breed <= 256 ? static_cast<std::uint8_t>(breed - 1) : std::uint8_t{0}};
}

// The fish of a block of up to 16 rows of one column from row y0 on (rows must hold the
// live rows of the block, bit r for row y0 + r) and, for each row r, the flags of its free
// neighbours in taken (free), the age its fish takes (grown) and 1 where that fish breeds
// if nothing closes before it moves (breeds).
struct InnerBlock {
    unsigned fish;
    bool anyIrregular;  // a fish of an age above the rule's limit (see FishAgeRule)
    bool anyMoves;      // a fish with a free neighbour: some fish of the block will move
};
struct InnerRows {
    std::uint8_t* free;
    std::uint8_t* grown;
    std::uint8_t* breeds;
};
#if defined(KELVANE_SSE2)
inline InnerBlock MakeInnerBlock(const std::uint8_t* now, const std::uint8_t* taken, int i0,
                                 int left, int right, unsigned rows, FishAgeRule rule,
                                 InnerRows out) {
    const __m128i zero = _mm_setzero_si128();
    auto load = [](const std::uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    auto store = [](std::uint8_t* at, __m128i bytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
    };
    const __m128i fishBytes = load(now + i0);
    const auto fish =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(fishBytes, zero))) & rows;
    if (fish == 0) {
        return {0, false, false};
    }
    const __m128i regular = _mm_cmpeq_epi8(
        _mm_subs_epu8(fishBytes, _mm_set1_epi8(static_cast<char>(rule.limit))), zero);
    const auto irregular = ~static_cast<unsigned>(_mm_movemask_epi8(regular));
    auto flag = [&](int offset, unsigned d) {
        return _mm_and_si128(_mm_cmpeq_epi8(load(taken + i0 + offset), zero),
                             _mm_set1_epi8(static_cast<char>(FlagOf(d))));
    };
    const __m128i flags = _mm_or_si128(_mm_or_si128(flag(left, Left), flag(-1, Up)),
                                       _mm_or_si128(flag(1, Down), flag(right, Right)));
    const __m128i closedIn = _mm_cmpeq_epi8(flags, zero);
    const __m128i one = _mm_set1_epi8(1);
    const __m128i breedAge =
        _mm_cmpeq_epi8(fishBytes, _mm_set1_epi8(static_cast<char>(rule.breedAge)));
    store(out.free, flags);
    store(out.grown, _mm_add_epi8(fishBytes, one));
    store(out.breeds, _mm_and_si128(_mm_andnot_si128(closedIn, breedAge), one));
    const auto closed = static_cast<unsigned>(_mm_movemask_epi8(closedIn));
    return {fish, (irregular & fish) != 0, (~closed & fish) != 0};
}
#else
// The same without SSE2 (the WebAssembly build): byte by byte.
inline InnerBlock MakeInnerBlock(const std::uint8_t* now, const std::uint8_t* taken, int i0,
                                 int left, int right, unsigned rows, FishAgeRule rule,
                                 InnerRows out) {
    unsigned fish = 0;
    bool irregular = false;
    for (int r = 0; r < 16; ++r) {
        const std::uint8_t a = now[i0 + r];
        fish |= a != 0 ? 1u << r : 0u;
        irregular |= ((rows >> r) & 1u) != 0 && a > rule.limit;
    }
    fish &= rows;
    if (fish == 0) {
        return {0, false, false};
    }
    bool moves = false;
    for (int r = 0; r < 16; ++r) {
        const int i = i0 + r;
        const std::uint8_t a = now[i];
        const auto flags = static_cast<std::uint8_t>(
            (taken[i + left] == 0 ? FlagOf(Left) : 0u) | (taken[i - 1] == 0 ? FlagOf(Up) : 0u) |
            (taken[i + 1] == 0 ? FlagOf(Down) : 0u) | (taken[i + right] == 0 ? FlagOf(Right) : 0u));
        out.free[r] = flags;
        out.grown[r] = static_cast<std::uint8_t>(a + 1);
        out.breeds[r] = flags != 0 && a == rule.breedAge ? 1 : 0;
        moves |= ((fish >> r) & 1u) != 0 && flags != 0;
    }
    return {fish, irregular, moves};
}
#endif

}  // namespace

// Fish visit the field column by column from the left, each column from the top; the
// first fish to reach a free cell takes it. A fish sees a cell as free when no fish is
// there now, none has entered it in this chronon and no shark is there now.
//
// taken holds FishNow | SharkNow for columns 0 .. n + 1 (border cells included), and
// every move writes the new age into taken at the cell entered; a stay writes nothing
// there (its cell is closed by FishNow, and a fish of age 255 that stays at age 0 must not
// open it). A live cell is free when its taken byte is 0.
//
// The border of FishNext is not refreshed during the phase. A neighbour test across the
// edge reads the border cell in taken (FishNow and SharkNow there) and, for FishNext, the
// live cell the border cell copies as the rules' refresh after the latest move left it:
// its FishNext byte unless it has been written since that move (the pending list: stays
// and newborns on the edge since the latest move, all in cells that held 0 until then).
// At the end the border is refreshed once if any fish has moved, and the border copies of
// the pending cells get their 0 back.
//
// The fish inside the field go through blocks of up to 16 rows of one column, whose free
// flags are made just before their first fish is visited. The only cell that can close
// between making the flags and a fish's test is the one above it, entered by a down move
// of the fish just before (the cells it may enter, up, left and right, are read by no later
// fish of the column); that move takes the up flag from the row below its target. Nothing
// a fish there tests waits for a draw of the fish before: its draws' position depends on
// its flags and its age alone. A column with a fish at or above the breeding age or of age
// 255 (it moves to age 0 and leaves its target free), which FishAgeRule does not cover,
// goes through the general routine, as do the edge fish.
template <typename Source>
void Ocean::FishPhaseWith(Source& source, bool mirrored) {
    World& w = world_;
    const int n = FieldEdge();
    const std::int32_t breed = BreedTime(rules_.fishBreed);
    w.FishNext.fill(0);
    if (n <= 0) {
        return;
    }
    if (!mirrored) {
        FishPhaseAnyBorder(source);
        return;
    }
    ColumnDraws<Source> draws(source);
    const std::uint8_t* now = w.FishNow.data();
    std::uint8_t* next = w.FishNext.data();
    std::uint8_t* taken = takenByFish_.data();
    OrBytes(taken, now, w.SharkNow.data(), CellIndex(n + 2, 0));
    const std::uint32_t* ages = FishAges(breed);
    std::int32_t* pending = unmirrored_.data();
    int pendingCount = 0;
    bool anyMoved = false;
    const std::uint8_t* edgeCells = EdgeCells(n);

    // Any fish, every test read from taken and next (see above).
    auto visit = [&](int x, int y) {
        const int i = CellIndex(x, y);
        const std::uint8_t a = now[i];
        unsigned flags = EmptyFlags(NeighbourBytes(taken, i));
        // A neighbour across the edge is also closed by the fish that the border cell's copy
        // of FishNext would hold.
        const unsigned across = (x == 1 ? FlagOf(Left) : 0u) | (y == 1 ? FlagOf(Up) : 0u) |
                                (y == n ? FlagOf(Down) : 0u) | (x == n ? FlagOf(Right) : 0u);
        for (unsigned open = flags & across; open != 0; open &= open - 1) {
            const auto d = static_cast<unsigned>(std::countr_zero(open));
            const int twin = TargetIndex(x, y, d, n);
            if (next[twin] != 0 &&
                std::find(pending, pending + pendingCount, twin) == pending + pendingCount) {
                flags &= ~FlagOf(d);
            }
        }
        const unsigned moves = flags != 0 ? 1u : 0u;
        const std::uint32_t entry = ages[moves * 256 + a];
        const unsigned breeds = (entry >> 8) & 1u;
        const auto pair = draws.Take(Flags.count[flags], entry >> 16, moves, breeds);
        const int target = moves != 0 ? TargetIndex(x, y, Flags.nth[flags][pair.choice], n) : i;
        const auto age = static_cast<std::uint8_t>(entry);
        next[i] = breeds != 0 ? AgeByte(pair.newborn + 1) : std::uint8_t{0};
        next[target] = age;
        if (moves != 0) {
            taken[target] = age;
            pendingCount = 0;
            anyMoved = true;
        }
        if (edgeCells[i] != 0 && (moves == 0 || breeds != 0)) {
            pending[pendingCount++] = i;
        }
    };

    // The moves of the fish in columns 1 and n, whose left or right neighbour is the live
    // cell across the edge.
    using MoveTable = std::array<std::array<FlagTable::InnerFishMove, 4>, 16>;
    MoveTable firstColumn = Flags.innerFish;
    MoveTable lastColumn = Flags.innerFish;
    const int across = (n - 1) * GridExtent;
    for (unsigned flags = 1; flags < 16; ++flags) {
        for (std::size_t r = 0; r < 4; ++r) {
            const unsigned d = Flags.nth[flags][r];
            if (d == Left) {
                firstColumn[flags][r].offset = firstColumn[flags][r].mark = across;
            }
            if (d == Right) {
                lastColumn[flags][r].offset = lastColumn[flags][r].mark = -across;
            }
        }
    }

    // The fish of rows 2 .. n - 1 of column x (n >= 3). In columns 1 and n (Edge) the stays
    // and newborns are edge cells and go on the pending list. The flags, ages and breeding
    // of the whole column are made first, in blocks of 16 rows (MakeInnerBlock); row 2 + r is
    // bit r of the fish masks.
    constexpr int MostBlocks = (MaxFieldSize - 2 + 15) / 16;
    alignas(16) std::array<std::uint8_t, 16 * MostBlocks> free{};
    alignas(16) std::array<std::uint8_t, 16 * MostBlocks> grown{};
    alignas(16) std::array<std::uint8_t, 16 * MostBlocks> breedsAt{};
    const FishAgeRule ageRule = MakeFishAgeRule(breed);
    const auto breedRange = static_cast<std::uint32_t>(breed);
    auto column = [&](auto edge, int x, const MoveTable& table, int left, int right) {
        const int base = CellIndex(x, 0);
        std::array<std::uint64_t, 2> fishMasks{};
        bool anyIrregular = false;
        bool anyMoves = false;
        for (int y0 = 2, k = 0; y0 < n; y0 += 16, ++k) {
            const unsigned rows = (1u << std::min(16, n - y0)) - 1;
            const auto at = static_cast<std::size_t>(16 * k);
            const InnerBlock block =
                MakeInnerBlock(now, taken, base + y0, left, right, rows, ageRule,
                               {free.data() + at, grown.data() + at, breedsAt.data() + at});
            fishMasks[static_cast<std::size_t>(k / 4)] |= std::uint64_t{block.fish}
                                                          << (16 * (k % 4));
            anyIrregular |= block.anyIrregular;
            anyMoves |= block.anyMoves;
        }
        if (anyIrregular) [[unlikely]] {
            for (int y = 2; y < n; ++y) {
                if (now[base + y] != 0) {
                    visit(x, y);
                }
            }
            return;
        }
        // The loop works on copies of the draws and of the captured pointers and counts,
        // which stay in registers: a byte stored through a pointer may alias a captured
        // variable, which would then be read again after every store.
        ColumnDraws<Source> columnDraws = draws;
        std::uint8_t* const nextCells = next;
        std::uint8_t* const takenCells = taken;
        std::int32_t* const pendingCells = pending;
        int pendings = pendingCount;
        const std::uint32_t range = breedRange;
        const int i0 = base + 2;
        int downTo = NoDownMove;  // the row the fish before has entered by a down move
        for (std::size_t word = 0; word < fishMasks.size(); ++word) {
            for (std::uint64_t fish = fishMasks[word]; fish != 0; fish &= fish - 1) {
                const int r = 64 * static_cast<int>(word) + std::countr_zero(fish);
                const auto row = static_cast<std::size_t>(r);
                const int i = i0 + r;
                unsigned flags = free[row];
                unsigned breeds = breedsAt[row];
                if (downTo == r - 1) [[unlikely]] {
                    flags &= ~FlagOf(Up);
                    breeds = flags != 0 ? breeds : 0u;
                    KeepBranch(flags);
                }
                const unsigned moves = flags != 0 ? 1u : 0u;
                const auto pair =
                    columnDraws.Take(Flags.count[flags], range & (0u - breeds), moves, breeds);
                const auto& move = table[flags][pair.choice];
                const std::uint8_t age = grown[row];
                // The cell left gets the newborn, if any, before the cell entered gets the
                // fish: for a fish that stays they are one cell, which keeps the fish.
                std::uint8_t* const cellNext = nextCells + i;
                cellNext[0] = AgeByte(pair.newborn + breeds);
                cellNext[move.offset] = age;
                takenCells[i + move.mark] = age;
                downTo = r + move.down;
                if constexpr (decltype(edge)::value) {
                    pendings = moves != 0 ? 0 : pendings;
                    pendingCells[pendings] = i;
                    pendings += ((moves == 0) | (breeds != 0)) ? 1 : 0;
                }
            }
        }
        pendingCount = pendings;
        draws = columnDraws;
        // A fish whose flags are made free moves: the up flag is taken only after a move.
        if (anyMoves) {
            if constexpr (!decltype(edge)::value) {
                pendingCount = 0;
            }
            anyMoved = true;
        }
    };

    for (int x = 1; x <= n; ++x) {
        const int base = CellIndex(x, 0);
        draws.Begin(2 * n);
        if (n < 3) {  // every cell on the edge
            for (int y = 1; y <= n; ++y) {
                if (now[base + y] != 0) {
                    visit(x, y);
                }
            }
            draws.End();
            continue;
        }
        if (now[base + 1] != 0) {
            visit(x, 1);
        }
        if (x == 1) {
            column(std::true_type{}, x, firstColumn, across, GridExtent);
        } else if (x == n) {
            column(std::true_type{}, x, lastColumn, -GridExtent, -across);
        } else {
            column(std::false_type{}, x, Flags.innerFish, -GridExtent, GridExtent);
        }
        if (now[base + n] != 0) {
            visit(x, n);
        }
        draws.End();
    }
    if (anyMoved) {
        MirrorWhole(next, n);
        for (int u = 0; u < pendingCount; ++u) {
            ZeroCopies(next, pending[u], n);
        }
    }
}

// The fish phase on a world whose borders of FishNow and SharkNow need not copy the live
// cells (a host or a test calling FishPhase on a world of its own): a fish may then enter
// a cell with a fish now across the edge. The rules as they read, with the border of
// FishNext refreshed after every move (only the cells written since the last refresh).
template <typename Source>
void Ocean::FishPhaseAnyBorder(Source& source) {
    World& w = world_;
    const int n = FieldEdge();
    const std::uint32_t* ages = FishAges(BreedTime(rules_.fishBreed));
    const std::uint8_t* now = w.FishNow.data();
    const std::uint8_t* sharkNow = w.SharkNow.data();
    std::uint8_t* next = w.FishNext.data();
    const std::uint8_t* edgeCells = EdgeCells(n);
    std::int32_t* pending = unmirrored_.data();
    int pendingCount = 0;
    ColumnDraws<Source> draws(source);
    for (int x = 1; x <= n; ++x) {
        draws.Begin(2 * n);
        for (int y = 1; y <= n; ++y) {
            const int i = CellIndex(x, y);
            const std::uint8_t a = now[i];
            if (a == 0) {
                continue;
            }
            const unsigned flags = EmptyFlags(NeighbourBytes(now, i) | NeighbourBytes(sharkNow, i) |
                                              NeighbourBytes(next, i));
            const unsigned moves = flags != 0 ? 1u : 0u;
            const std::uint32_t entry = ages[moves * 256 + a];
            const unsigned breeds = (entry >> 8) & 1u;
            const auto pair = draws.Take(Flags.count[flags], entry >> 16, moves, breeds);
            const int target = moves != 0 ? TargetIndex(x, y, Flags.nth[flags][pair.choice], n) : i;
            next[target] = static_cast<std::uint8_t>(entry);
            if (moves != 0) {
                MirrorCell(next, target, n);
                for (int u = 0; u < pendingCount; ++u) {
                    MirrorCell(next, pending[u], n);
                }
                pendingCount = 0;
            }
            if (breeds != 0) {
                next[i] = AgeByte(pair.newborn + 1);
            }
            if (edgeCells[i] != 0 && (moves == 0 || breeds != 0)) {
                pending[pendingCount++] = i;
            }
        }
        draws.End();
    }
}

// Whether the borders of FishNow and SharkNow copy the live cells (ComputeChronon makes
// them so).
bool Ocean::BordersMirrored() const {
    const int n = FieldEdge();
    for (const AgePlane* plane : {&world_.FishNow, &world_.SharkNow}) {
        const std::uint8_t* p = plane->data();
        for (int i = 1; i <= n; ++i) {
            if (p[CellIndex(0, i)] != p[CellIndex(n, i)] ||
                p[CellIndex(i, 0)] != p[CellIndex(i, n)] ||
                p[CellIndex(n + 1, i)] != p[CellIndex(1, i)] ||
                p[CellIndex(i, n + 1)] != p[CellIndex(i, 1)]) {
                return false;
            }
        }
    }
    return true;
}

// Lists the live cells of SharkNow that hold a shark, column by column, each column from
// the top, into sharkCells_; returns how many. The list has room for the seven indices
// that ColumnLister writes past the last shark.
int Ocean::ListSharks(int n) {
    static_assert(MaxFieldSize * MaxFieldSize + 7 < GridCells);
    static_assert(CellIndex(MaxFieldSize, 1) + 16 * ((MaxFieldSize + 15) / 16) <= GridCells);
    const ColumnLister lister(n);
    int count = 0;
    for (int x = 1; x <= n; ++x) {
        count = lister.Append(world_.SharkNow.data(), x, sharkCells_.data(), count);
    }
    return count;
}

// Under the rule variant a meal adds four chronons to what a shark has in store instead of
// setting its fasting counter back to 1, so a shark that eats often can fast for long.
constexpr std::int32_t VariantMeal = -4;

// Sharks visit the field in the same order. A shark with a fish of the next layer beside
// it eats (one chosen at random); otherwise it moves to a cell where no shark is now and
// none has arrived, or stays. It breeds only when it has moved.
template <typename Source>
void Ocean::SharkPhaseWith(Source& source) {
    World& w = world_;
    const int n = FieldEdge();
    const std::int32_t breed = BreedTime(rules_.sharkBreed);
    const bool variant2 = rules_.variant2;
    if (n <= 0) {
        w.SharkNext.fill(0);
        listedSharks_ = 0;
        return;
    }
    // Every shark of the field is listed before the first one is visited: the phase reads
    // SharkNow, which it never writes, so the list stays right while the sharks move.
    const int sharkCount = ListSharks(n);
    const std::uint16_t* sharks = sharkCells_.data();
    std::uint16_t* entered = sharkTargets_.data();
    listedSharks_ = sharkCount;
    w.SharkNext.fill(0);
    ColumnDraws<Source> draws(source);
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
    const std::uint8_t* edgeCells = EdgeCells(n);

    // Each stretch of the list draws at most twice per shark, within one Reserve.
    constexpr int SharksPerStretch = 312;
    for (int first = 0; first < sharkCount; first += SharksPerStretch) {
        const int last = std::min(sharkCount, first + SharksPerStretch);
        draws.Begin(2 * (last - first));
        for (int c = first; c < last; ++c) {
            const int i = sharks[c];
            const std::uint8_t a = sharkNow[i];
            const std::int32_t f = fastingNow[i];
            const unsigned prey = EmptyFlags(NeighbourBytes(fishNext, i)) ^ 15u;
            const unsigned free =
                EmptyFlags(NeighbourBytes(sharkNow, i) | NeighbourBytes(sharkNext, i));
            const bool eats = prey != 0;
            const unsigned flags = eats ? prey : free;
            const bool moves = flags != 0;
            const bool edge = edgeCells[i] != 0;
            // Only a moving shark breeds, into the cell it left, after the refresh. Unlike a
            // newborn fish (1 .. breed), a newborn shark is younger than the breeding age:
            // 1 .. breed - 1.
            const bool breeds = moves && a == breed - 1;
            const auto pair =
                draws.Take(Flags.count[flags], breeds ? static_cast<std::uint32_t>(breed - 1) : 0,
                           moves ? 1u : 0u, breeds ? 1u : 0u);
            const std::uint32_t r = pair.choice;
            int target = i + Flags.offset[flags][r];
            if (edge) [[unlikely]] {
                target =
                    moves ? TargetIndex(i / GridExtent, i % GridExtent, Flags.nth[flags][r], n) : i;
            }
            entered[c] = static_cast<std::uint16_t>(target);
            // An eating shark enters its target whatever SharkNext holds there.
            sharkNext[target] = AgeByte(a + 1);
            fishNext[target] = eats ? std::uint8_t{0} : fishNext[target];
            fastingNext[target] =
                eats ? (variant2 ? FastingAdd(f, VariantMeal) : 1) : FastingAdd(f, 1);
            const bool targetOnEdge = edgeCells[target] != 0;
            if (moves) {
                if (!sharksMirrored) [[unlikely]] {
                    MirrorWhole(sharkNext, n);
                    MirrorWhole(fastingNext, n);
                    sharksMirrored = true;
                    unmirroredCount = 0;
                } else if ((unmirroredCount != 0) | targetOnEdge) {
                    MirrorCell(sharkNext, target, n);
                    MirrorCell(fastingNext, target, n);
                    for (int u = 0; u < unmirroredCount; ++u) {
                        MirrorCell(sharkNext, unmirrored[u], n);
                        MirrorCell(fastingNext, unmirrored[u], n);
                    }
                    unmirroredCount = 0;
                }
            }
            // After the first whole refresh only the cells of eaten fish change in FishNext.
            if (eats & !fishMirrored) [[unlikely]] {
                MirrorWhole(fishNext, n);
                fishMirrored = true;
            } else if (eats & targetOnEdge) {
                MirrorCell(fishNext, target, n);
            }
            sharkNext[i] = breeds ? AgeByte(pair.newborn + 1) : sharkNext[i];
            fastingNext[i] = breeds ? 1 : fastingNext[i];
            unmirrored[unmirroredCount] = i;
            unmirroredCount += (edge & (!moves | breeds)) ? 1 : 0;
        }
        draws.End();
    }
}

void Ocean::Clear() {
    layersAgree_ = false;
    committed_ = false;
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
    const PlacedCounts wanted = PlacedPopulation(n, rules_.fishPercent, rules_.sharkPercent);

    const auto fishBreed = static_cast<std::uint32_t>(BreedTime(rules_.fishBreed));
    for (std::int64_t placed = 0; placed < wanted.fish;) {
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

    const auto sharkBreed = static_cast<std::uint32_t>(BreedTime(rules_.sharkBreed));
    for (std::int64_t placed = 0; placed < wanted.sharks;) {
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
