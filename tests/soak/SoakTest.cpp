#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ChrononCycle.h"
#include "Ocean.h"

// Long runs of the ocean at the extremes of every setting, driven by the window's cycle,
// with the invariants of the chronon cycle checked after every cycle. The chronons of all parameter
// sets together come from KELVANE_SOAK_CHRONONS (a short default for the everyday test run); CI
// runs about a million in the sanitizer build.

namespace kelvane {
namespace {

constexpr std::int32_t Huge = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t ShortChronons = 20000;
constexpr int Segments = 4;

// One parameter set: the shares and the rule variant hold for the whole run; breed
// times, fasting time and step width change between segments of it, as a user may
// change them between two chronons.
struct SoakSet {
    std::int32_t fishPercent;
    std::int32_t sharkPercent;
    bool variant2;
    int firstCombination;  // of breed times, fasting time and step width, see Apply
    friend std::ostream& operator<<(std::ostream& os, const SoakSet& s) {
        return os << "fish " << s.fishPercent << "% sharks " << s.sharkPercent << "%"
                  << (s.variant2 ? " variant 2" : "") << " from combination " << s.firstCombination;
    }
};

// Each edge share of the fish beside the sharks' default share; each edge share of the
// sharks beside the fish's default share and beside 1 % fish; both at the largest share.
// A fish share of 100 % or more fills the field with fish, and the sharks find no cell.
std::vector<SoakSet> SoakSets() {
    constexpr std::array<std::int32_t, 5> edges = {1, 100, 101, 1000, Huge};
    std::vector<std::pair<std::int32_t, std::int32_t>> shares;
    for (const std::int32_t p : edges) {
        shares.emplace_back(p, 3);
        shares.emplace_back(50, p);
        shares.emplace_back(1, p);
    }
    shares.emplace_back(Huge, Huge);
    std::vector<SoakSet> sets;
    for (const auto& [fish, sharks] : shares) {
        for (const bool variant2 : {false, true}) {
            const int index = static_cast<int>(sets.size());
            sets.push_back({fish, sharks, variant2, (index * Segments) % 16});
        }
    }
    return sets;
}

// The sixteen combinations of the four settings with two extremes each.
void Apply(int combination, Rules& rules, RunFlags& flags) {
    rules.fishBreed = (combination & 1) != 0 ? 255 : 2;
    rules.sharkBreed = (combination & 2) != 0 ? 255 : 2;
    rules.fasting = (combination & 4) != 0 ? 255 : 1;
    flags.StepWidth = (combination & 8) != 0 ? Huge : 1;
}

std::int64_t TotalChronons() {
    const char* text = std::getenv("KELVANE_SOAK_CHRONONS");
    if (text == nullptr || *text == '\0') {
        return ShortChronons;
    }
    return std::max<std::int64_t>(std::strtoll(text, nullptr, 10), 1);
}

struct Census {
    std::int32_t fish = 0;
    std::int32_t sharks = 0;
};

// The count the cycle must show: a cell with a fish and a shark counts as a fish.
Census Recount(const World& w, int n) {
    Census c;
    for (int x = 1; x <= n; ++x) {
        for (int y = 1; y <= n; ++y) {
            const int i = CellIndex(x, y);
            if (w.FishNow[i] != 0) {
                ++c.fish;
            } else if (w.SharkNow[i] != 0) {
                ++c.sharks;
            }
        }
    }
    return c;
}

// Returns a description of the first broken invariant after a cycle with a step.
std::string BrokenInvariant(const World& w, const Rules& rules, const RunFlags& flags, int n,
                            const Census& shown, bool fishAgesBounded) {
    const std::int32_t cells = n * n;
    if (w.FishCount != shown.fish || w.SharkCount != shown.sharks) {
        return "counts " + std::to_string(w.FishCount) + "/" + std::to_string(w.SharkCount) +
               " but the shown state holds " + std::to_string(shown.fish) + "/" +
               std::to_string(shown.sharks);
    }
    if (w.FishCount < 0 || w.SharkCount < 0 || w.FishCount + w.SharkCount > cells) {
        return "counts outside 0 .. " + std::to_string(cells);
    }
    if (w.FishNext != w.FishNow || w.SharkNext != w.SharkNow || w.FastingNext != w.FastingNow) {
        return "the next layer differs from the current layer";
    }
    if (flags.StepRequested) {
        return "the step request survived the cycle";
    }
    for (int x = 1; x <= n; ++x) {
        for (int y = 1; y <= n; ++y) {
            const int i = CellIndex(x, y);
            const auto at = [x, y] { return " at " + std::to_string(x) + "," + std::to_string(y); };
            if (fishAgesBounded && w.FishNow[i] > rules.fishBreed) {
                return "fish age " + std::to_string(w.FishNow[i]) + " beyond the breed time" + at();
            }
            if (w.SharkNow[i] == 0) {
                continue;
            }
            const std::int32_t f = w.FastingNow[i];
            if (f >= rules.fasting) {
                return "a shark survived with fasting counter " + std::to_string(f) + at();
            }
            if (!rules.variant2 && f < 1) {
                return "fasting counter " + std::to_string(f) + " without the variant" + at();
            }
        }
    }
    return {};
}

std::int64_t soakedChronons = 0;
double soakedSeconds = 0;

class SoakTest : public ::testing::TestWithParam<SoakSet> {};

TEST_P(SoakTest, EveryCycleKeepsCountsLayersAgesAndCountersSound) {
    const SoakSet& set = GetParam();
    const std::int64_t chronons = std::max<std::int64_t>(
        TotalChronons() / static_cast<std::int64_t>(SoakSets().size()), Segments);
    const auto start = std::chrono::steady_clock::now();

    Rules rules{.fishPercent = set.fishPercent,
                .sharkPercent = set.sharkPercent,
                .variant2 = set.variant2,
                .stopAtExtinction = false};
    RunFlags flags;
    Apply(set.firstCombination, rules, flags);
    CycleView view;
    // A seed of its own for every set, fixed so that a failure can be repeated.
    MersenneRandom random(static_cast<std::uint32_t>(set.fishPercent) * 2654435761u ^
                          static_cast<std::uint32_t>(set.sharkPercent) * 40503u ^
                          (set.variant2 ? 0x5bd1e995u : 0u));
    Ocean ocean(random, rules);
    ChrononCycle cycle(ocean, flags, view);
    World& w = ocean.world();
    const int n = ocean.FieldEdge();

    cycle.init();
    bool fishAgesBounded = true;
    std::int32_t chronon = w.Chronon;
    for (std::int64_t done = 0; done < chronons; ++done) {
        const int segment = static_cast<int>(done * Segments / chronons);
        const std::int32_t breedBefore = ocean.rules().fishBreed;
        Apply((set.firstCombination + segment) % 16, ocean.rules(), flags);
        // A lowered breed time leaves older fish behind, whose ages run on past it.
        fishAgesBounded = fishAgesBounded && ocean.rules().fishBreed >= breedBefore;

        const Census shown = Recount(w, n);
        flags.StepRequested = true;
        cycle.RunCycle();
        ++chronon;
        ASSERT_EQ(w.Chronon, chronon);
        const std::string broken =
            BrokenInvariant(w, ocean.rules(), flags, n, shown, fishAgesBounded);
        ASSERT_EQ(broken, "") << "after chronon " << chronon - 1 << " with fish breed "
                              << ocean.rules().fishBreed << ", shark breed "
                              << ocean.rules().sharkBreed << ", fasting " << ocean.rules().fasting
                              << ", step width " << flags.StepWidth;
    }
    soakedChronons += chronons;
    soakedSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string SetName(const ::testing::TestParamInfo<SoakSet>& info) {
    const auto percent = [](std::int32_t p) {
        return p == Huge ? std::string("Max") : std::to_string(p);
    };
    return "Fish" + percent(info.param.fishPercent) + "Sharks" + percent(info.param.sharkPercent) +
           (info.param.variant2 ? "Variant2" : "Plain");
}

INSTANTIATE_TEST_SUITE_P(Extremes, SoakTest, ::testing::ValuesIn(SoakSets()), SetName);

// Reports the chronons soaked by this process and the time they took.
class SoakReport : public ::testing::Environment {
public:
    void TearDown() override {
        if (soakedChronons > 0) {
            std::cout << "soaked " << soakedChronons << " chronons in " << soakedSeconds << " s\n";
        }
    }
};

const auto* const report = ::testing::AddGlobalTestEnvironment(new SoakReport);

}  // namespace
}  // namespace kelvane
