#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "../support/ScriptedRandom.h"
#include "Ocean.h"
#include "PlainGrid.h"

namespace kelvane::testing {

// The usual generator with a fixed seed, for tests that look at a whole placement.
class SeededRandom final : public RandomSource {
public:
    std::uint32_t Random(std::uint32_t n) override { return generator_.Random(n); }

private:
    MersenneRandom generator_{12345};
};

// A small ocean with its rules and its draws: scripted by default, so that a test states
// exactly which draws the rules make. Animals are placed in both layers, as a chronon
// finds them after the cycle's commit.
template <typename Draws>
class OceanFixtureWith : public ::testing::Test {
protected:
    void SetField(int n) { ocean.SetFieldEdge(n); }

    void PutFish(int x, int y, std::uint8_t age) {
        w.FishNow[CellIndex(x, y)] = age;
        w.FishNext[CellIndex(x, y)] = age;
    }
    void PutShark(int x, int y, std::uint8_t age, std::int32_t fasting) {
        w.SharkNow[CellIndex(x, y)] = age;
        w.SharkNext[CellIndex(x, y)] = age;
        w.FastingNow[CellIndex(x, y)] = fasting;
        w.FastingNext[CellIndex(x, y)] = fasting;
    }
    std::uint8_t FishNext(int x, int y) const { return w.FishNext[CellIndex(x, y)]; }
    std::uint8_t SharkNext(int x, int y) const { return w.SharkNext[CellIndex(x, y)]; }
    std::int32_t FastingNext(int x, int y) const { return w.FastingNext[CellIndex(x, y)]; }

    // The fish phase as a chronon runs it: after the mirror of the current layer.
    void RunFishPhase() {
        MirrorBorders(ocean.FieldEdge(), w.FishNow, w.SharkNow, w.FastingNow);
        ocean.FishPhase();
    }
    // The shark phase on the FishNext that the test has set up (border refreshed as the
    // fish phase's last move would have left it).
    void RunSharkPhase() {
        MirrorBorders(ocean.FieldEdge(), w.FishNow, w.SharkNow, w.FastingNow, w.FishNext);
        ocean.SharkPhase();
    }
    // One cycle of a host: the settled state, then one chronon on.
    void Step() {
        ocean.Settle();
        ocean.Advance();
    }

    // The animals of the current layers of the live field.
    struct Census {
        int fish = 0, sharks = 0, both = 0, empty = 0;
    };
    Census Count() const {
        Census c;
        const int n = ocean.FieldEdge();
        for (int x = 1; x <= n; ++x) {
            for (int y = 1; y <= n; ++y) {
                const int i = CellIndex(x, y);
                c.fish += w.FishNow[i] != 0;
                c.sharks += w.SharkNow[i] != 0;
                c.both += w.FishNow[i] != 0 && w.SharkNow[i] != 0;
                c.empty += w.FishNow[i] == 0 && w.SharkNow[i] == 0;
            }
        }
        return c;
    }

    Draws random;
    Ocean ocean{random};
    Rules& rules = ocean.rules();
    World& w = ocean.world();
};

using OceanFixture = OceanFixtureWith<ScriptedRandom>;

}  // namespace kelvane::testing
