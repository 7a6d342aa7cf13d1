#include "FieldMeasures.h"

#include <algorithm>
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

// The animals of one kind in any square of the torus: prefix sums over the field tiled
// 2 x 2, so that a square of up to n cells a side starting anywhere on the field lies within.
class WrappedCounts {
public:
    WrappedCounts(const KindField& field, std::uint8_t kind)
        : n_(field.edge),
          stride_(2 * field.edge + 1),
          sums_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(stride_), 0) {
        for (int y = 0; y < 2 * n_; ++y) {
            for (int x = 0; x < 2 * n_; ++x) {
                const bool here =
                    field.kind[static_cast<std::size_t>((y % n_) * n_ + x % n_)] == kind;
                Sum(y + 1, x + 1) = here + Sum(y, x + 1) + Sum(y + 1, x) - Sum(y, x);
            }
        }
    }

    // The animals within Chebyshev distance r of (x, y) (itself included), each cell once.
    std::int32_t Within(int x, int y, int r) const {
        const int side = std::min(2 * r + 1, n_);
        const int x0 = ((x - r) % n_ + n_) % n_;
        const int y0 = ((y - r) % n_ + n_) % n_;
        return Sum(y0 + side, x0 + side) - Sum(y0, x0 + side) - Sum(y0 + side, x0) + Sum(y0, x0);
    }

private:
    std::int32_t& Sum(int y, int x) { return sums_[static_cast<std::size_t>(y * stride_ + x)]; }
    std::int32_t Sum(int y, int x) const {
        return sums_[static_cast<std::size_t>(y * stride_ + x)];
    }

    int n_;
    int stride_;
    std::vector<std::int32_t> sums_;
};

// The ordered pairs (a, b), a of kind `from` and b counted by `to`, at each Chebyshev distance
// 0 .. n / 2 on the torus (at 0 within one kind: each animal with itself).
std::vector<std::int64_t> PairsByDistance(const KindField& field, std::uint8_t from,
                                          const WrappedCounts& to) {
    const int n = field.edge;
    std::vector<std::int64_t> pairs(static_cast<std::size_t>(n / 2 + 1), 0);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (field.kind[static_cast<std::size_t>(y * n + x)] != from) {
                continue;
            }
            std::int32_t inner = 0;
            for (int r = 0; r <= n / 2; ++r) {
                const std::int32_t within = to.Within(x, y, r);
                pairs[static_cast<std::size_t>(r)] += within - inner;
                inner = within;
            }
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
        const WrappedCounts fish(field, kFish);
        const WrappedCounts sharks(field, kShark);
        measures.fishFish =
            Correlation(PairsByDistance(field, kFish, fish), measures.fish, measures.fish - 1, n);
        measures.sharkShark = Correlation(PairsByDistance(field, kShark, sharks), measures.sharks,
                                          measures.sharks - 1, n);
        // Each fish-shark pair once, from whichever side has fewer animals.
        measures.fishShark =
            Correlation(measures.sharks < measures.fish ? PairsByDistance(field, kShark, fish)
                                                        : PairsByDistance(field, kFish, sharks),
                        measures.fish, measures.sharks, n);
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
