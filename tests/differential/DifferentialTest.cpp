// The fast Ocean against the plain form of the rules: the same draws, the same states
// shown to a host and the same whole world (every cell of every plane, border and spare
// cells included) after every call, over runs with many settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Ocean.h"
#include "PlainOcean.h"

namespace kelvane {
namespace {

// Passes draws through to a generator and keeps (n, value) of each.
class RecordingRandom final : public RandomSource {
public:
    explicit RecordingRandom(std::uint32_t seed) : generator_(seed) {}
    std::uint32_t Random(std::uint32_t n) override {
        const std::uint32_t value = generator_.Random(n);
        draws.push_back({n, value});
        return value;
    }
    struct Draw {
        std::uint32_t n, value;
        friend bool operator==(const Draw&, const Draw&) = default;
    };
    std::vector<Draw> draws;

private:
    MersenneRandom generator_;
};

// A digest of the age planes as they stand.
std::string Digest(const World& w) {
    std::size_t h = 0;
    for (const AgePlane* plane : {&w.FishNow, &w.FishNext, &w.SharkNow, &w.SharkNext}) {
        const std::string_view bytes(reinterpret_cast<const char*>(plane->data()), plane->size());
        h = h * 31 + std::hash<std::string_view>{}(bytes);
    }
    return std::to_string(h);
}

// One cycle as a host runs it, keeping everything the host can see on the way: the
// settled state it shows (the layers only of every stepWidth-th chronon, as the window
// draws them), then (with a step) one chronon on, then the extinction rule. The host
// reads the world through the const accessor: the other one means an edit.
template <typename O>
void HostCycle(O& ocean, bool step, std::int32_t stepWidth, std::vector<std::string>& seen) {
    ocean.Settle();
    const bool drawn = WrappingAdd(ocean.Chronon(), -1) % stepWidth == 0;
    seen.push_back("shown " + std::to_string(ocean.Chronon()) + " " +
                   std::to_string(ocean.FishCount()) + " " + std::to_string(ocean.SharkCount()) +
                   " " + (drawn ? Digest(std::as_const(ocean).world()) : "not drawn"));
    if (step) {
        ocean.Advance();
    }
    seen.push_back(ocean.ExtinctionRuleFired() ? "stop" : "go on");
}

struct Settings {
    const char* name;
    int fieldSize = 72;
    std::int32_t fishPercent = 50;
    std::int32_t sharkPercent = 3;
    std::int32_t fishBreed = 6;
    std::int32_t sharkBreed = 12;
    std::uint8_t fasting = 3;
    bool variant2 = false;
    std::int32_t stepWidth = 1;
    bool stopAtExtinction = false;
    int chronons = 200;
};

std::ostream& operator<<(std::ostream& out, const Settings& s) {
    return out << s.name;
}

// Describes the first cell in which two worlds differ, or gives "" when they are equal.
std::string FirstDifference(const World& fast, const World& plain) {
    auto planeDifference = [](const char* name, const auto& a, const auto& b) -> std::string {
        if (a == b) {
            return "";
        }
        for (int x = 0; x < GridExtent; ++x) {
            for (int y = 0; y < GridExtent; ++y) {
                const int i = CellIndex(x, y);
                if (a[i] != b[i]) {
                    return std::string(name) + "(" + std::to_string(x) + ", " + std::to_string(y) +
                           "): fast " + std::to_string(a[i]) + ", plain " + std::to_string(b[i]);
                }
            }
        }
        return "";
    };
    for (const std::string& d :
         {planeDifference("FishNow", fast.FishNow, plain.FishNow),
          planeDifference("FishNext", fast.FishNext, plain.FishNext),
          planeDifference("SharkNow", fast.SharkNow, plain.SharkNow),
          planeDifference("SharkNext", fast.SharkNext, plain.SharkNext),
          planeDifference("FastingNow", fast.FastingNow, plain.FastingNow),
          planeDifference("FastingNext", fast.FastingNext, plain.FastingNext)}) {
        if (!d.empty()) {
            return d;
        }
    }
    if (fast.FishCount != plain.FishCount || fast.SharkCount != plain.SharkCount ||
        fast.Chronon != plain.Chronon) {
        return "counts or Chronon";
    }
    return "";
}

Rules RulesOf(const Settings& s) {
    return {.fishPercent = s.fishPercent,
            .sharkPercent = s.sharkPercent,
            .fishBreed = s.fishBreed,
            .sharkBreed = s.sharkBreed,
            .fasting = s.fasting,
            .variant2 = s.variant2,
            .stopAtExtinction = s.stopAtExtinction};
}

// Two oceans of one kind each, fed the same rules and the same commands.
template <typename Random>
struct Pair {
    explicit Pair(const Settings& s, std::uint32_t seed)
        : fastRandom(seed),
          plainRandom(seed),
          fast(fastRandom, RulesOf(s), s.fieldSize),
          plain(plainRandom, RulesOf(s), s.fieldSize) {}

    template <typename Command>
    void Both(const Command& command) {
        command(fast, fastSeen);
        command(plain, plainSeen);
    }

    // Checks everything either side has produced so far; true when all is equal.
    bool Check(const std::string& when) {
        const std::string difference =
            FirstDifference(std::as_const(fast).world(), std::as_const(plain).world());
        EXPECT_EQ(difference, "") << when;
        EXPECT_EQ(fastSeen, plainSeen) << when;
        if constexpr (std::is_same_v<Random, RecordingRandom>) {
            EXPECT_EQ(fastRandom.draws, plainRandom.draws) << when;
        } else {
            EXPECT_TRUE(fastRandom == plainRandom) << when;
        }
        fastSeen.clear();
        plainSeen.clear();
        return !::testing::Test::HasFailure();
    }

    Random fastRandom, plainRandom;
    Ocean fast;
    PlainOcean plain;
    std::vector<std::string> fastSeen, plainSeen;
};

// A host's edit between a chronon and the Settle after it, as a tool placing animals
// makes one: a fish and a shark at their breeding ages (so that the Settle wraps them)
// and a changed fasting counter, written into the current layers only. The next layers
// and the counts must follow them.
template <typename O>
void HostEdit(O& ocean, int c) {
    const int n = ocean.FieldEdge();
    if (n < 1) {
        return;
    }
    World& w = ocean.world();
    auto byteAge = [](std::int32_t breed) {
        return static_cast<std::uint8_t>(std::min<std::int32_t>(BreedTime(breed), 255));
    };
    const int fishCell = CellIndex(1 + c % n, 1 + (7 * c) % n);
    const int sharkCell = CellIndex(1 + (5 * c + 1) % n, 1 + (3 * c + 2) % n);
    w.FishNow[fishCell] = byteAge(ocean.rules().fishBreed);
    w.FishNow[sharkCell] = 0;
    w.SharkNow[sharkCell] = byteAge(ocean.rules().sharkBreed);
    w.FastingNow[sharkCell] = -5;
}

// A run as the window makes one: a new population, steps, repaints between them, a
// host's edits, a new situation part way, a cleared field and a fresh start, the breeding
// ages and the fasting time lowered and the drawing interval changed during the run.
template <typename Random>
void RunSideBySide(const Settings& s, std::uint32_t seed) {
    Pair<Random> pair(s, seed);
    std::int32_t stepWidth = s.stepWidth;
    auto step = [&stepWidth](auto& ocean, std::vector<std::string>& seen) {
        HostCycle(ocean, true, stepWidth, seen);
    };
    auto repaint = [&stepWidth](auto& ocean, std::vector<std::string>& seen) {
        HostCycle(ocean, false, stepWidth, seen);
    };
    auto newPopulation = [&stepWidth](auto& ocean, std::vector<std::string>& seen) {
        ocean.Populate();
        HostCycle(ocean, false, stepWidth, seen);
    };
    pair.Both(newPopulation);
    ASSERT_TRUE(pair.Check("after the placement"));
    for (int c = 0; c < s.chronons; ++c) {
        const std::string when = "chronon " + std::to_string(c);
        pair.Both(step);
        ASSERT_TRUE(pair.Check(when));
        if (c % 13 == 7) {
            pair.Both([c](auto& ocean, std::vector<std::string>&) { HostEdit(ocean, c); });
            pair.Both(step);
            ASSERT_TRUE(pair.Check(when + ", a host's edit"));
        }
        if (c % 37 == 5) {
            pair.Both(repaint);
            pair.Both(repaint);
            ASSERT_TRUE(pair.Check(when + ", repaints"));
        }
        if (c == s.chronons / 2) {
            pair.Both(newPopulation);
            ASSERT_TRUE(pair.Check(when + ", new population"));
        }
        if (c == s.chronons / 3) {
            pair.Both([&stepWidth](auto& ocean, std::vector<std::string>& seen) {
                ocean.Clear();
                HostCycle(ocean, false, stepWidth, seen);
            });
            pair.Both(step);
            pair.Both(newPopulation);
            ASSERT_TRUE(pair.Check(when + ", cleared and new"));
        }
        if (c == 2 * s.chronons / 3) {
            pair.Both([&](auto& ocean, std::vector<std::string>&) {
                ocean.rules().fishBreed = std::max(2, s.fishBreed / 2);
                ocean.rules().sharkBreed = std::max(2, s.sharkBreed - 3);
                ocean.rules().fasting = std::max(1, s.fasting - 1);
            });
            stepWidth = s.stepWidth + 2;
        }
    }
}

class DifferentialTest : public ::testing::TestWithParam<Settings> {};

TEST_P(DifferentialTest, TheFastOceanDrawsAndShowsAndLeavesTheWorldAsThePlainOne) {
    RunSideBySide<RecordingRandom>(GetParam(), 1u);
}

// The fast ocean takes the usual generator through a path of its own; the generators
// must still be in step after every call.
TEST_P(DifferentialTest, WithTheUsualGeneratorBothStayInStep) {
    RunSideBySide<MersenneRandom>(GetParam(), 7u);
}

const Settings Cases[] = {
    {.name = "defaults"},
    {.name = "variant2", .variant2 = true},
    {.name = "variant2_long_fasting", .fasting = 255, .variant2 = true},
    {.name = "breed_times_2", .fishBreed = 2, .sharkBreed = 2},
    {.name = "breed_times_255", .fishBreed = 255, .sharkBreed = 255},
    {.name = "breed_times_above_a_byte", .fishBreed = 300, .sharkBreed = 257},
    {.name = "fasting_1", .fasting = 1},
    {.name = "fasting_255", .fasting = 255},
    {.name = "dense", .fishPercent = 85, .sharkPercent = 14},
    {.name = "many_sharks", .fishPercent = 30, .sharkPercent = 40, .fasting = 6},
    {.name = "sparse", .fishPercent = 3, .sharkPercent = 1},
    {.name = "fish_everywhere", .fishPercent = 100, .sharkPercent = 1, .stopAtExtinction = true},
    {.name = "stop_at_extinction", .fishPercent = 10, .sharkPercent = 30, .stopAtExtinction = true},
    {.name = "step_width_3", .stepWidth = 3},
    {.name = "largest_field", .fieldSize = 73, .chronons = 120},
    {.name = "field_1", .fieldSize = 1, .fishPercent = 100, .chronons = 300},
    {.name = "field_1_shark",
     .fieldSize = 1,
     .fishPercent = 1,
     .sharkPercent = 100,
     .fasting = 255,
     .chronons = 300},
    {.name = "field_2", .fieldSize = 2, .fishPercent = 50, .sharkPercent = 25, .chronons = 300},
    {.name = "field_3", .fieldSize = 3, .fishPercent = 40, .sharkPercent = 20, .chronons = 300},
    {.name = "field_8", .fieldSize = 8, .fishPercent = 40, .sharkPercent = 10, .chronons = 400},
    {.name = "field_9", .fieldSize = 9, .fishPercent = 40, .sharkPercent = 10, .chronons = 400},
    {.name = "field_17_variant2",
     .fieldSize = 17,
     .sharkPercent = 12,
     .variant2 = true,
     .chronons = 400},
};

std::string CaseName(const ::testing::TestParamInfo<Settings>& c) {
    return c.param.name;
}

INSTANTIATE_TEST_SUITE_P(Settings, DifferentialTest, ::testing::ValuesIn(Cases), CaseName);

// Worlds that no run produces: animals and counters in every cell of the whole arrays,
// border and spare cells included, fish and sharks sharing cells, ages past the breeding
// age and negative counters. Both forms must still agree cell for cell.
class SoupTest : public ::testing::TestWithParam<int> {
protected:
    template <typename O>
    static void Fill(O& ocean, std::uint32_t seed) {
        std::mt19937 engine(seed);
        auto next = [&] { return static_cast<std::uint32_t>(engine()); };
        World& w = ocean.world();
        auto age = [&] { return static_cast<std::uint8_t>(next() % 100 < 50 ? 0 : next() % 256); };
        for (int i = 0; i < GridCells; ++i) {
            w.FishNow[i] = age();
            w.FishNext[i] = age();
            w.SharkNow[i] = next() % 4 == 0 ? age() : std::uint8_t{0};
            w.SharkNext[i] = age();
            w.FastingNow[i] = static_cast<std::int32_t>(next() % 20) - 6;
            w.FastingNext[i] = static_cast<std::int32_t>(next());
        }
        w.Chronon = static_cast<std::int32_t>(next() % 50);
    }
};

TEST_P(SoupTest, CyclesAndPhasesOnArbitraryWorldsMatchThePlainForm) {
    Settings s{.name = "soup",
               .fieldSize = GetParam(),
               .fishBreed = 5,
               .sharkBreed = 7,
               .fasting = 9,
               .variant2 = true};
    for (std::uint32_t seed = 0; seed < 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Pair<RecordingRandom> pair(s, seed);
        Fill(pair.fast, seed);
        Fill(pair.plain, seed);
        for (int c = 0; c < 5; ++c) {
            pair.Both([](auto& ocean, std::vector<std::string>& seen) {
                HostCycle(ocean, true, 1, seen);
            });
            ASSERT_TRUE(pair.Check("cycle " + std::to_string(c)));
        }
        // The phases called on their own, on worlds whose next layers and borders are
        // not those a cycle leaves.
        Fill(pair.fast, seed + 100);
        Fill(pair.plain, seed + 100);
        pair.Both([](auto& ocean, std::vector<std::string>&) { ocean.ComputeChronon(); });
        ASSERT_TRUE(pair.Check("ComputeChronon"));
        Fill(pair.fast, seed + 200);
        Fill(pair.plain, seed + 200);
        pair.Both([](auto& ocean, std::vector<std::string>&) { ocean.SharkPhase(); });
        ASSERT_TRUE(pair.Check("SharkPhase"));
        pair.Both([](auto& ocean, std::vector<std::string>&) { ocean.FishPhase(); });
        ASSERT_TRUE(pair.Check("FishPhase"));
    }
}

INSTANTIATE_TEST_SUITE_P(FieldSizes, SoupTest, ::testing::Values(0, 1, 2, 3, 7, 8, 9, 72, 73));

// Random worlds as runs could hold them, on every field size: fish and sharks in the live
// cells at any age (many of them 255, which a move or a stay takes to 0 when the breeding
// age is above 255), any fasting counter, crowded and sparse, then cycles as a host runs
// them. The breeding ages 5, 255 and 300 make fish breed often, at age 254 and never. The
// fast ocean's own path for the usual generator is compared as well as every draw.
class RandomWorldTest : public ::testing::TestWithParam<int> {
protected:
    template <typename O>
    static void Fill(O& ocean, std::uint32_t seed, int n) {
        std::mt19937 engine(seed);
        auto next = [&](std::uint32_t below) {
            return static_cast<std::uint32_t>(engine()) % below;
        };
        const std::uint32_t fishShare = 10 + next(85);
        const std::uint32_t sharkShare = next(30);
        auto age = [&] { return static_cast<std::uint8_t>(next(6) == 0 ? 255 : 1 + next(255)); };
        ocean.Clear();
        World& w = ocean.world();
        for (int x = 1; x <= n; ++x) {
            for (int y = 1; y <= n; ++y) {
                const int i = CellIndex(x, y);
                if (next(100) < fishShare) {
                    w.FishNow[i] = age();
                } else if (next(100) < sharkShare) {
                    w.SharkNow[i] = age();
                    w.FastingNow[i] = static_cast<std::int32_t>(next(8)) - 3;
                }
            }
        }
    }

    template <typename Random>
    static void Run(int n, std::int32_t breed, std::uint32_t seed) {
        Settings s{.name = "random world",
                   .fieldSize = n,
                   .fishBreed = breed,
                   .sharkBreed = breed,
                   .fasting = 6,
                   .variant2 = seed % 2 == 1};
        Pair<Random> pair(s, seed);
        Fill(pair.fast, seed, n);
        Fill(pair.plain, seed, n);
        for (int c = 0; c < 6; ++c) {
            pair.Both([](auto& ocean, std::vector<std::string>& seen) {
                HostCycle(ocean, true, 1, seen);
            });
            ASSERT_TRUE(pair.Check("cycle " + std::to_string(c)));
        }
    }
};

TEST_P(RandomWorldTest, CyclesOnRandomWorldsMatchThePlainForm) {
    const int n = GetParam();
    for (const std::int32_t breed : {5, 255, 300}) {
        for (std::uint32_t seed = 0; seed < 3; ++seed) {
            SCOPED_TRACE("breeding age " + std::to_string(breed) + ", seed " +
                         std::to_string(seed));
            Run<RecordingRandom>(n, breed, 1000 * static_cast<std::uint32_t>(n) + seed);
            Run<MersenneRandom>(n, breed, 1000 * static_cast<std::uint32_t>(n) + seed + 500);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FieldSizes, RandomWorldTest, ::testing::Range(0, MaxFieldSize + 1));

}  // namespace
}  // namespace kelvane
