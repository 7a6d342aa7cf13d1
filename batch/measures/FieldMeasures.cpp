#include "FieldMeasures.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace kelvane {

namespace {

constexpr std::uint8_t kFish = 1;
constexpr std::uint8_t kShark = 2;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void CheckField(const KindField& field) {
    if (field.edge < 1 || field.edge > MaxFieldSize) {
        throw std::invalid_argument("a field edge of " + std::to_string(field.edge) +
                                    " cells (1.." + std::to_string(MaxFieldSize) + ")");
    }
    const auto cells = static_cast<std::size_t>(field.edge) * static_cast<std::size_t>(field.edge);
    if (field.kind.size() != cells) {
        throw std::invalid_argument("a field of " + std::to_string(field.kind.size()) +
                                    " cells for an edge of " + std::to_string(field.edge));
    }
    for (const std::uint8_t k : field.kind) {
        if (k > kShark) {
            throw std::invalid_argument("a cell of kind " + std::to_string(k) +
                                        " (0 empty, 1 fish, 2 shark)");
        }
    }
}

PatchMeasures PatchesOf(const KindField& field, std::uint8_t kind) {
    std::vector<std::int32_t> sizes;
    PatchLabels(field, kind, &sizes);
    PatchMeasures measures;
    measures.patches = static_cast<std::int32_t>(sizes.size());
    std::int64_t cells = 0;
    for (const std::int32_t size : sizes) {
        cells += size;
        measures.largest = std::max(measures.largest, size);
        // bit_width(size) - 1 is floor(log2(size)): the bin of 2^b .. 2^(b+1) - 1.
        const int bin = std::bit_width(static_cast<std::uint32_t>(size)) - 1;
        ++measures.bins[static_cast<std::size_t>(std::min(bin, kPatchBins - 1))];
    }
    if (!sizes.empty()) {
        measures.meanSize = static_cast<double>(cells) / static_cast<double>(sizes.size());
    }
    return measures;
}

// A row of the field as a ring of up to 128 bits, bit x for column x.
struct RowBits {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
};

RowBits ShiftRight(RowBits v, int s) {
    if (s == 0) {
        return v;
    }
    if (s >= 64) {
        return {v.high >> (s - 64), 0};
    }
    return {(v.low >> s) | (v.high << (64 - s)), v.high >> s};
}

RowBits ShiftLeft(RowBits v, int s) {
    if (s == 0) {
        return v;
    }
    if (s >= 64) {
        return {0, v.low << (s - 64)};
    }
    return {v.low << s, (v.high << s) | (v.low >> (64 - s))};
}

// The row turned so that its bit x is the old bit (x + s) mod n.
RowBits Rotated(RowBits v, int s, int n) {
    const RowBits right = ShiftRight(v, s);
    const RowBits left = ShiftLeft(v, n - s);
    const RowBits mask = ShiftRight({~std::uint64_t{0}, ~std::uint64_t{0}}, 128 - n);
    return {(right.low | left.low) & mask.low, (right.high | left.high) & mask.high};
}

int Popcount(RowBits a, RowBits b) {
    return std::popcount(a.low & b.low) + std::popcount(a.high & b.high);
}

std::vector<RowBits> RowsOf(const KindField& field, std::uint8_t kind) {
    const int n = field.edge;
    std::vector<RowBits> rows(static_cast<std::size_t>(n));
    for (int y = 0; y < n; ++y) {
        RowBits& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < n; ++x) {
            if (field.kind[static_cast<std::size_t>(y * n + x)] == kind) {
                (x < 64 ? row.low : row.high) |= std::uint64_t{1} << (x % 64);
            }
        }
    }
    return rows;
}

// The distance of an offset of d cells the short way round a ring of n.
int RingDistance(int d, int n) {
    return std::min(d, n - d);
}

// The ordered pairs (a, b), a of `from` and b of `to`, at each Chebyshev distance 0 .. n / 2.
// Each offset (dx, dy) is counted as the popcount of a's rows against b's turned rows.
std::vector<std::int64_t> PairsByDistance(const std::vector<RowBits>& from,
                                          const std::vector<RowBits>& to, int n) {
    std::vector<std::int64_t> pairs(static_cast<std::size_t>(n / 2 + 1), 0);
    std::vector<RowBits> turned(static_cast<std::size_t>(n));
    for (int dx = 0; dx < n; ++dx) {
        for (int y = 0; y < n; ++y) {
            turned[static_cast<std::size_t>(y)] = Rotated(to[static_cast<std::size_t>(y)], dx, n);
        }
        const int rx = RingDistance(dx, n);
        for (int dy = 0; dy < n; ++dy) {
            std::int64_t count = 0;
            for (int y = 0; y < n; ++y) {
                count += Popcount(from[static_cast<std::size_t>(y)],
                                  turned[static_cast<std::size_t>((y + dy) % n)]);
            }
            pairs[static_cast<std::size_t>(std::max(rx, RingDistance(dy, n)))] += count;
        }
    }
    return pairs;
}

// g(r) from the pairs at each distance: a field with the same counts placed uniformly at
// random has, on average, from * others * shell(r) / (cells - 1) of them, where `others` is
// the other animals a pair may take (one less within one species) and shell(r) the offsets
// at distance r.
std::array<double, kPairRadii> Correlation(const std::vector<std::int64_t>& pairs,
                                           std::int64_t from, std::int64_t others, int n) {
    std::array<double, kPairRadii> g;
    g.fill(kNaN);
    const std::int64_t cells = static_cast<std::int64_t>(n) * n;
    for (int r = 1; r <= std::min(kPairRadii, n / 2); ++r) {
        // The offsets at distance r: those within r less those within r - 1, each side
        // counted by the distances of a ring (a ring of even n has one offset at n / 2).
        auto within = [n](int d) {
            const std::int64_t side = std::min<std::int64_t>(2 * d + 1, n);
            return side * side;
        };
        const double shell = static_cast<double>(within(r) - within(r - 1));
        const double expected = static_cast<double>(from) * static_cast<double>(others) * shell /
                                static_cast<double>(cells - 1);
        if (expected > 0) {
            g[static_cast<std::size_t>(r - 1)] =
                static_cast<double>(pairs[static_cast<std::size_t>(r)]) / expected;
        }
    }
    return g;
}

double ContactsPerShark(const KindField& field, std::int32_t sharks) {
    if (sharks == 0) {
        return kNaN;
    }
    const int n = field.edge;
    auto at = [&](int x, int y) { return field.kind[static_cast<std::size_t>(y * n + x)]; };
    std::int64_t contacts = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const std::uint8_t here = at(x, y);
            for (const std::uint8_t there : {at((x + 1) % n, y), at(x, (y + 1) % n)}) {
                contacts +=
                    (here == kFish && there == kShark) || (here == kShark && there == kFish);
            }
        }
    }
    return static_cast<double>(contacts) / sharks;
}

}  // namespace

std::vector<std::int32_t> PatchLabels(const KindField& field, std::uint8_t kind,
                                      std::vector<std::int32_t>* sizes) {
    CheckField(field);
    const int n = field.edge;
    std::vector<std::int32_t> labels(field.kind.size(), 0);
    std::vector<int> pending;  // cells of the patch being labelled whose neighbours are unseen
    std::int32_t label = 0;
    for (std::size_t start = 0; start < labels.size(); ++start) {
        if (field.kind[start] != kind || labels[start] != 0) {
            continue;
        }
        ++label;
        std::int32_t size = 0;
        labels[start] = label;
        pending.push_back(static_cast<int>(start));
        while (!pending.empty()) {
            const int cell = pending.back();
            pending.pop_back();
            ++size;
            const int x = cell % n;
            const int y = cell / n;
            for (const int next : {y * n + (x + 1) % n, y * n + (x + n - 1) % n,
                                   ((y + 1) % n) * n + x, ((y + n - 1) % n) * n + x}) {
                const auto i = static_cast<std::size_t>(next);
                if (field.kind[i] == kind && labels[i] == 0) {
                    labels[i] = label;
                    pending.push_back(next);
                }
            }
        }
        if (sizes != nullptr) {
            sizes->push_back(size);
        }
    }
    return labels;
}

FieldMeasures MeasureField(const KindField& field, const MeasureSelection& selection) {
    CheckField(field);
    FieldMeasures measures;
    for (const std::uint8_t k : field.kind) {
        measures.fish += k == kFish;
        measures.sharks += k == kShark;
    }
    if (selection.patches) {
        measures.fishPatches = PatchesOf(field, kFish);
        measures.sharkPatches = PatchesOf(field, kShark);
    }
    if (selection.pairs) {
        const int n = field.edge;
        const std::vector<RowBits> fish = RowsOf(field, kFish);
        const std::vector<RowBits> sharks = RowsOf(field, kShark);
        measures.fishFish =
            Correlation(PairsByDistance(fish, fish, n), measures.fish, measures.fish - 1, n);
        measures.sharkShark = Correlation(PairsByDistance(sharks, sharks, n), measures.sharks,
                                          measures.sharks - 1, n);
        measures.fishShark =
            Correlation(PairsByDistance(fish, sharks, n), measures.fish, measures.sharks, n);
    } else {
        measures.fishFish.fill(kNaN);
        measures.sharkShark.fill(kNaN);
        measures.fishShark.fill(kNaN);
    }
    if (selection.interface) {
        measures.contactsPerShark = ContactsPerShark(field, measures.sharks);
    }
    return measures;
}

std::optional<MeasureSelection> ParseMeasureList(const std::string& list, std::string& problem) {
    MeasureSelection selection;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, comma - start);
        if (name == "patches") {
            selection.patches = true;
        } else if (name == "pairs") {
            selection.pairs = true;
        } else if (name == "interface") {
            selection.interface = true;
        } else if (name == "all") {
            selection = {true, true, true};
        } else {
            problem = "'" + name + "' is no measure (patches, pairs, interface or all)";
            return std::nullopt;
        }
        start = comma + 1;
    }
    return selection;
}

std::string MeasureListText(const MeasureSelection& selection) {
    std::string text;
    for (const auto& [on, name] :
         {std::pair{selection.patches, "patches"}, std::pair{selection.pairs, "pairs"},
          std::pair{selection.interface, "interface"}}) {
        if (on) {
            if (!text.empty()) {
                text += ',';
            }
            text += name;
        }
    }
    return text;
}

}  // namespace kelvane
